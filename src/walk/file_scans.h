// The walk: the scans of single files, and of every file that the list
// names, that add the include names of their lines to the include-name
// list. A file's reading is kept for the run (kept_readings.h), by the
// number of its name (name_numbers.h), so that a file that many sources
// include is read once and replayed for the others, with the same list
// operations, warnings and failures as a reading would give.
//
// This is the only place that opens the files the scanners read, and the
// only place that reports a nested file that cannot be opened. With
// --dos-names a name is opened, and an include listed, as DOS finds it
// (dos_names.h); the rule keeps the source's name as given.
#ifndef INCSIFT_FILE_SCANS_H
#define INCSIFT_FILE_SCANS_H

#include <cstdint>

#include "text/matchers.h"

// Empties the list for the top-level source `path` and adds its includes.
// While rule jobs are pending, a source to be read is read only from bytes
// held before (HoldWalkFile), or once the jobs are settled. A source that
// cannot be opened fails. Returns the success flag; a failure has been
// reported.
int ScanSourceFile(const char* path, Matcher matcher);

// Adds the includes of the file named at FileSlot[slot]; a file that cannot
// be opened is a warning. Returns the success flag.
int ScanListedFile(std::uint16_t slot, Matcher matcher);

// The walk: adds the includes of every listed file, from FileSlot[0] to the
// end of the list, including the files listed on the way, as ScanListedFile
// does for each in turn. Returns 0 at once when one fails; the files behind
// it are not read.
int ScanListedFiles(Matcher matcher);

// Adds the includes of the file `path` as ScanListedFile does, for a name
// that need not be listed.
int ScanIncludedFile(const char* path, Matcher matcher);

// Forgets every numbered name and kept reading and releases their memory.
// The list must not hold names added while they were kept (clear or free it
// first, or with them).
void ReleaseFileScans();

#endif
