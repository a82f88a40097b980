// The scan without a cache: every file is read again wherever it is met.
// Linked into a test build of the program in place of scan_cache.cpp, so
// that the two can be compared on the same trees.
#include "dos_names.h"
#include "file_slots.h"
#include "scan_cache.h"
#include "scanner.h"

int CollectSourceIncludes(const char* path, std::int16_t scanner) {
  return ReadIncludes(path, 0, scanner) != READ_FAILED;
}

int CollectSlotIncludes(std::uint16_t slot, std::int16_t scanner) {
  return ReadIncludes(FileSlot[slot], 1, scanner) != READ_FAILED;
}

// With --dos-names the name is found on disk afresh every time.
int AddInclude(const char* name) { return AddFoundName(name); }

void ReleaseScanCache() {}
