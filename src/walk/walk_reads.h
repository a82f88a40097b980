// The files the walk reads: the one way into reading ahead (read_ahead.h),
// which only this module calls. The walk says what it will read (the
// sources to come, the way of each closure, the names it lists) and opens
// every file it reads here: from the bytes a reader read ahead where they
// are there, else from the host, through the one reader of lines
// (text_file.h) either way.
#ifndef INCSIFT_WALK_READS_H
#define INCSIFT_WALK_READS_H

#include <cstddef>
#include <cstdint>

#include "ahead/read_ahead.h"
#include "text/matchers.h"
#include "text/text_file.h"

// The most threads that may read files in a run: the walk's and the
// readers'.
const int WALK_THREADS_LIMIT = READ_AHEAD_THREADS_LIMIT;

// Starts reading ahead for a run of `threads` threads (--jobs), and stops
// it, freeing what was read and not taken. Files opened here must be
// closed before the stop.
void StartWalkReads(int threads);
void StopWalkReads();

// The source `path` that the walk will scan with `matcher`, in the order
// the walk will come to it; `settled` when the settings in force then are
// those in force now, so that it can be read the way it will be.
void WalkWillScan(const char* path, Matcher matcher, bool settled);

// The closure of a source begins, its files read with `matcher`.
void WalkBeginsClosure(Matcher matcher);

// The walk lists a name new to the run, of `length` bytes, and will read
// its file unless it was read before.
void WalkListsName(const char* name, std::size_t length);

// A file the walk reads: the bytes read ahead that it is read from, if
// any, and its lines, once they are asked for.
struct WalkFile {
  AheadBytes ahead;
  char* own;    // bytes read by HoldWalkFile, the file's to free, or null
  bool opened;  // whether `text` is open
  TextFile text;
};

// Opens `path` as OpenTextFile does, with its bytes from a reader where one
// read them. Returns 1, or 0 when it cannot be opened; reports nothing.
int OpenWalkFile(WalkFile* file, const char* path);

// The names of the include lines of the file, as reading its lines with
// `matcher` would meet them, where a reader met them all: returns 1 and
// points `*names` at the first of `*count`, each ended by a NUL and
// followed by the next; or 0 when the walk is to read the lines.
int WalkFileNames(const WalkFile* file, Matcher matcher, const char** names,
                  std::uint32_t* count);

// The file's lines, for ReadLine; bytes read ahead are looked at only here.
TextFile* WalkFileLines(WalkFile* file);

void CloseWalkFile(WalkFile* file);

// The largest file OpenWholeWalkFile reads.
const std::size_t WHOLE_FILE_LIMIT = std::size_t{64} << 20;

// Where reading ahead runs: opens `path` as OpenWalkFile does when it is a
// regular file (of at most WHOLE_FILE_LIMIT bytes), read whole into memory
// at once, so that its lines can be looked at before the walk comes to
// them (WalkFileBytes). Returns 0 for anything else, having opened nothing:
// the walk then opens it as ever.
int OpenWholeWalkFile(WalkFile* file, const char* path);

// The bytes of a file OpenWholeWalkFile opened, and their length; the
// file's, valid until it is closed.
const char* WalkFileBytes(const WalkFile* file, std::size_t* length);

// While the walk's rule jobs are pending (rule_jobs.h) the walk opens
// nothing that may not be a regular file: it holds the bytes of the source
// `path` before it scans it, from a reader that read them ahead or read
// now as a reader reads them, opening nothing but a regular file. Returns 1
// when they are held, and the next OpenWalkFile of `path` takes them; 0 when
// the walk is to open it itself, once the jobs are done.
int HoldWalkFile(const char* path);

// Frees the bytes held and not taken.
void DropHeldWalkFile();

#endif
