// Puts every module of the program back as at the start of a run, and the
// fake host too, so that no test depends on the tests before it.
#ifndef INCSIFT_TESTS_PROGRAM_STATE_H
#define INCSIFT_TESTS_PROGRAM_STATE_H

#include "base/output.h"
#include "cli/incsift.h"
#include "fake_platform.h"

inline void ResetProgramState() {
  ReleaseRun();
  ResetOutput();
  fake::Reset();
}

#endif
