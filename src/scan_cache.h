// What the scan of each file yielded, kept for the run: the include names
// its lines gave, in order, or that it could not be opened. A file that many
// sources include is read once and replayed for the others, through the
// same list operations, warnings and failures as a reading would give.
//
// The scanner calls these; the program links scan_cache.cpp. A test build
// links a version that reads every file afresh, to compare the two.
#ifndef INCSIFT_SCAN_CACHE_H
#define INCSIFT_SCAN_CACHE_H

#include <cstdint>

// Adds the includes of the top-level source `path`, read with the matcher
// of `scanner`, to the list that was just cleared for it. Returns the
// success flag; a failure has been reported.
int CollectSourceIncludes(const char* path, std::int16_t scanner);

// Adds the includes of the file named at FileSlot[slot]; a file that cannot
// be opened is a warning. Returns the success flag.
int CollectSlotIncludes(std::uint16_t slot, std::int16_t scanner);

// Adds one include name that the reading of a file met. Returns the result
// of AddFileSlot.
int AddInclude(const char* name);

// Forgets everything and releases the memory.
void ReleaseScanCache();

#endif
