// Puts every module of the program back as at the start of a run, and the
// fake host too, so that no test depends on the tests before it.
#ifndef INCSIFT_TESTS_PROGRAM_STATE_H
#define INCSIFT_TESTS_PROGRAM_STATE_H

#include "base/settings.h"
#include "fake_platform.h"
#include "names/dos_names.h"
#include "names/include_dirs.h"
#include "names/listings.h"
#include "walk/extra_rules.h"
#include "walk/file_scans.h"
#include "walk/file_slots.h"

inline void ResetProgramState() {
  FreeFileSlots();
  ReleaseFileScans();
  ReleaseListings();
  ReleaseExtraRules();
  ReleaseIncludeDirs();
  ResetSettings();
  fake::Reset();
}

#endif
