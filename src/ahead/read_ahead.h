// Reading ahead: while the walk stays serial, threads of their own open and
// read the regular files that it will need, so that it takes their bytes
// from memory instead of waiting for the host. The readers also look in
// what they read for the names the walk will meet there (matchers.h, which
// only reads the line it is given), so that the files of a closure are
// read before the walk lists them, and hand the walk those names with the
// bytes, so that it need not read the lines again.
//
// The contract. Every call below is made by the walk's thread, which owns the
// program's state; the readers touch only the buffers they fill (and free them
// once the walk hands them back, each through a ring of its own), the queues
// of names, the names they met and a mark for each name met, and call the host
// only through PlatformOpenAhead, PlatformRead and PlatformCloseAhead (and, as
// they start, PlatformOwnHandles and PlatformKeepOffProcessor, and the first
// reader PlatformCurrentProcessor). A name is read ahead at most once a run
// and its bytes are taken at most once: whoever moves a name out of the queue,
// a reader that claims it or the walk that comes to it first, is the one to
// open it. (With a few readers, the walk about to wait for one claims a name
// it listed and reads it ahead itself, as a reader would, into a buffer that
// it frees itself.) A name that is not read ahead, or not claimed yet when the
// walk comes to it, or that is no regular file, is the walk's to open as ever.
// A name a reader met is read ahead as one the walk listed, and is only read
// where the walk stops before it lists it. The names a reader hands over with a
// file's bytes are every name the walk's reader of lines would meet there, or
// none. So the walk reads the same bytes, and writes the same output and
// messages in the same order, whatever the readers do and whenever they do it.
// At most READ_AHEAD_BYTES of the files read and not yet taken, with the names
// met in them, are held (each reader, and the walk reading ahead, may add one
// file beyond, and the walk hands back the bytes it took a few files at a
// time, and says the room they make in batches; the bytes handed back are
// freed before a reader reads its next file), and each reader holds at most
// one handle, as the walk does for reading ahead. On its hot path the walk
// makes no call into the host beyond that reading: it wakes the readers only
// when they sleep.
//
// Only the walk's walk_reads.h calls this. Behind it stand three pieces, each
// with a table of who may change what and its invariants: the queues of
// names (ahead/queue.h), the rings that hand spent buffers back
// (ahead/rings.h), and the readers themselves (ahead/readers.h); what they
// share with this side stands in ahead/ahead_types.h.
#ifndef INCSIFT_READ_AHEAD_H
#define INCSIFT_READ_AHEAD_H

#include <cstddef>
#include <cstdint>

#include "ahead/ahead_types.h"

// Whether this build can read ahead at all: a host without threads
// (Windows as built here) cannot, and StartReadAhead starts nothing.
int CanReadAhead();

// Starts `threads` - 1 readers beside the walk; with 1 or fewer, or where
// no thread can be started, none, and the calls below do nothing.
void StartReadAhead(int threads);

// A source that the walk will scan `way`, in the order the walk will come
// to it: handed to the readers as the walk comes to its next file, read
// after the names listed meanwhile, and only while less than half of the
// bytes ahead are held.
void ReadAheadSource(const char* path, ReadAheadWay way);

// The way the walk reads the files of the closure it follows from now on,
// as each source begins.
void ReadAheadClosure(ReadAheadWay way);

// A name of `length` bytes that the walk has just met in an include line,
// and will open unless it was read before: queued for reading in the
// order of the calls, to be read the closure's way. The one call the walk
// makes when it lists a name.
void ReadAheadInclude(const char* name, std::size_t length);

// A file's bytes, read ahead and taken by the walk, and what the reader met
// in them (see TakenNames).
struct AheadBytes {
  char* bytes;
  std::size_t length;
  int reader;          // the one that read them
  std::uint8_t named;  // whether the names stand behind them
  std::uint8_t way;    // how the reader looked in them
};

// Takes the whole of `path` as read ahead: returns 1 with its bytes, which
// are the walk's until ReleaseReadAhead; or 0 when the walk is to open it
// itself (the name was not queued, or taken before, or is no regular file,
// or could not be read ahead). Waits while a reader is reading it, having
// read ahead one name itself first where there are a few readers; a name
// still queued is taken from the queue, so that it is never read twice.
// Each call first hands the readers the sources queued and the names they
// met since the last.
int TakeReadAhead(const char* path, AheadBytes* taken);

// The names of the include lines in the bytes taken, as the walk's reader
// of lines and the matcher of `way` would meet them, in the order of their
// lines: returns 1 and points `*names` at the first of `*count` names, each
// ended by a NUL and followed by the next; or 0 when the walk is to read
// the lines itself. That is where the reader did not look in them `way`,
// where the walk's reading of them would fail (a line too long), and where
// a line was too long for the reader to look at or memory ran out. The
// names are the walk's while the bytes are.
int TakenNames(const AheadBytes* taken, ReadAheadWay way, const char** names,
               std::uint32_t* count);

// Hands the bytes taken back to the reader that read them, which frees them,
// and with them makes room for the readers: the buffers a few at a time, the
// room once a batch of bytes is handed back.
void ReleaseReadAhead(AheadBytes* taken);

// Stops the readers, waits for them and frees everything not taken. Bytes
// taken must have been released.
void StopReadAhead();

#endif
