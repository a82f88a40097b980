// A regular file read whole at once into a buffer from the heap of reading
// ahead (ahead_heap.h): what a reader reads, and what the walk reads whole
// itself as a reader would. Any thread may call it: it holds one handle of
// its own, from PlatformOpenAhead, for the length of the call.
#ifndef INCSIFT_AHEAD_WHOLE_FILE_H
#define INCSIFT_AHEAD_WHOLE_FILE_H

#include <cstddef>

// How far a file is read, beyond the size it had when it was opened, and
// what a read error makes of it.
enum WholeRead {
  // A reader's: the bytes of the size it was opened with, read on where it
  // has grown, doubling the buffer while it holds at most the limit; a read
  // error, or growth beyond that, gives nothing, and the walk then reads
  // the file itself.
  WHOLE_AS_OPENED,
  // The walk's: to the end of the file, however far it has grown; a read
  // error ends the file as its end does, as on the walk's reads of lines.
  WHOLE_TO_THE_END
};

// Reads the regular file `path` of at most `limit` bytes (PlatformOpenAhead)
// as `read` says, into a buffer with room for at least one byte behind
// them. Returns the buffer, the caller's to release with AheadRelease, and
// its bytes' length in `*length`; or null where `path` is no regular file
// of at most `limit` bytes or cannot be opened, where memory runs out, and
// where `read` gives nothing.
char* ReadWholeFile(const char* path, std::size_t limit, WholeRead read,
                    std::size_t* length);

#endif
