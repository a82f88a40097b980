// Puts every module of the program back as at the start of a run, and the
// fake host too, so that no test depends on the tests before it.
#ifndef INCSIFT_TESTS_PROGRAM_STATE_H
#define INCSIFT_TESTS_PROGRAM_STATE_H

#include "dos_names.h"
#include "extra_rules.h"
#include "fake_platform.h"
#include "file_scans.h"
#include "file_slots.h"
#include "include_dirs.h"
#include "settings.h"

inline void ResetProgramState() {
  FreeFileSlots();
  ReleaseFileScans();
  ReleaseDosNames();
  ReleaseExtraRules();
  ReleaseIncludeDirs();
  ResetSettings();
  fake::Reset();
}

#endif
