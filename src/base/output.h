// Standard output, buffered, and the output file of --output, which
// replaces FILE only when the run succeeds and its bytes differ from
// FILE's. Written once above the host, which only makes, writes, syncs and
// renames files (platform.h).
#ifndef INCSIFT_OUTPUT_H
#define INCSIFT_OUTPUT_H

#include <cstddef>

// Writes to standard output, or to the output file while one is open. To
// a file or pipe the bytes are buffered and written in large blocks; to a
// console each call reaches it before it returns.
void WriteOutput(const char* data, std::size_t length);

// Writes out what standard output still buffers. Returns 1 when every write
// to standard output so far has succeeded, 0 when any has failed. While an
// output file is open it writes out nothing and answers for the writes to
// standard output before it.
int FlushOutput();

enum OutputOpened {
  OUTPUT_NOT_MADE = 0,  // the new file cannot be made, `path` names a
                        // directory, or a device or FIFO that cannot be
                        // opened for writing; nothing is made
  OUTPUT_OPENED = 1,
  OUTPUT_NO_MEMORY = 2
};

// From here on the output goes to a new file made in the directory of
// `path` (what standard output buffered before is written out first),
// until CloseOutputFile; or, where `path` names a device or a FIFO, to it
// directly, which is never replaced (a FIFO's open waits for its reader).
// `path` must stay as it is until CloseOutputFile.
OutputOpened OpenOutputFile(const char* path);

enum OutputClosed {
  OUTPUT_DONE = 0,
  OUTPUT_WRITE_FAILED = 1,   // a write failed
  OUTPUT_REPLACE_FAILED = 2  // the new file could not take the place of
                             // `path`
};

// Ends the output file; the output is standard output again. With `keep`
// 1 the new file, written out whole and to the disk, takes the place of
// `path` in one rename, with the mode of the file it replaces (on Windows
// its hidden, system and archive attributes); when it holds the bytes that
// `path` holds, `path` is left untouched instead. With `keep` 0, or when
// anything fails, `path` is left as it was. The new file is removed in
// every case but the rename. A device or FIFO written directly is only
// closed, after what is buffered is written out (dropped with `keep` 0).
OutputClosed CloseOutputFile(int keep);

// Drops an output file still open and forgets what was buffered and what
// the writes met: the next run answers for its own. Called once a run's
// output is written out and ended.
void ResetOutput();

#endif
