/*
 * Hands the arguments to ProgramEntry after the platform's start-up, which may replace them.
 */
#include "cli/incsift.h"
#include "host/platform.h"

int main(int argc, char** argv) {
  PlatformStartUp(&argc, &argv);
  return ProgramEntry(argc, argv);
}
