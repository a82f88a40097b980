// The queues of reading ahead: the names the readers are to read, each in
// an entry that says who has it, and the names the readers met in what they
// read, handed to the walk. The walk appends and publishes; the readers claim.
//
// Who may change what (W: the walk's thread; R: a reader; C: the reader
// that claimed the entry; "stopped": after the readers were joined):
//
//   what                          | W                      | R / C
//   ------------------------------+------------------------+-------------------
//   Entry.name, way               | writes before counting | reads once counted
//                                 | it in `published`      |
//   Entry.state QUEUED -> READING | -                      | R,
//   compare-exchange Entry.state QUEUED -> TAKEN,  | compare-exchange       | -
//               QUEUED -> MOVED   |                        |
//   Entry.state READING -> READ,  | -                      | C, store (release)
//               READING -> LEFT   |                        |
//   Entry.state READ -> TAKEN     | store, having seen READ| -
//   Entry.bytes, length, reader,  | reads once it has seen | C, while READING
//   named                         | READ; clears `bytes`   |
//   Queue.written, blocks, the    | only W                 | -
//   table of names, their copies  |                        |
//   Queue.published               | store (release)        | load (acquire)
//   Queue.next                    | reads only stopped     | compare-exchange
//   Queue.walkAt (sources)        | store                  | load: a hint only
//   the stack of names met        | takes all (acquire)    | pushes (release)
//   the marks of names met        | clears them stopped    | fetch-or
//   everything, at ClearQueues    | stopped                | -
//
// Invariants:
//   1. An entry's name and way are written before its place is counted in
//      `published`, and do not change until ClearQueues.
//   2. published <= written; a reader looks at no place at or beyond
//      `published`, and `next` only grows.
//   3. Whoever moves an entry's state out of QUEUED owns its file: a reader
//      (READING) opens and reads it, the walk (TAKEN) opens it itself, or
//      has queued the name again (MOVED). No other thread opens it.
//   4. An entry that is READ holds bytes that no thread but the walk
//      touches from then on; the walk takes them once (TAKEN).
//   5. A name is queued at most once a run, but for a name met that the
//      walk lists while no reader has claimed it: the met entry is MOVED
//      and never claimed, and the name is queued again among those listed.
//   6. Blocks of entries never move, and are freed only by ClearQueues.
#ifndef INCSIFT_AHEAD_QUEUE_H
#define INCSIFT_AHEAD_QUEUE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ahead/ahead_types.h"

enum EntryState : std::uint8_t {
  QUEUED,   // waiting for a reader
  READING,  // a reader has it
  READ,     // its bytes are here, for the walk to take
  LEFT,     // the walk's to open: no regular file, not readable, or too big
  TAKEN,    // the walk has had it: its bytes, or the name from the queue
  MOVED     // queued again by the walk, among the names it listed
};

// The names the walk has listed, which it wants first; the sources it
// will come to; and the names the readers met, which it may want later.
enum QueueKind { INCLUDES = 0, SOURCES = 1, MET = 2, QUEUES = 3 };

// What a reader hands the walk with a file's bytes: nothing more, or every
// name of its include lines, of which there may be none. Behind the bytes
// of a file NAMED stand a spare byte, a NamesHead, then the names, each
// ended by a NUL.
enum Named : std::uint8_t { UNNAMED, NO_NAMES, NAMED };
struct NamesHead {
  std::uint32_t count;
  std::uint32_t size;  // of the names, in bytes
};

// Where the NamesHead stands in the buffer of a file of `length` bytes.
inline std::size_t NamesHeadAt(std::size_t length) { return length + 1; }

// The bytes of the buffer of a file of `length` bytes, NAMED or not, as the
// budget counts them.
std::size_t HeldBy(const char* bytes, std::size_t length, std::uint8_t named);

// A way in the byte of an entry: NOT_LOOKED_IN for a file that the readers
// do not look in, or the matcher and the line rule. LOOK_IN only tells a
// way apart from NOT_LOOKED_IN.
const std::uint8_t NOT_LOOKED_IN = 0;
const std::uint8_t LOOK_IN = 1, LOOK_ASM = 2, LOOK_LONG_LINES = 4;

std::uint8_t PackWay(ReadAheadWay way);

// A name queued; see the table above.
struct Entry {
  const char* name;  // the walk's copy
  char* bytes;
  std::uint32_t length;
  std::uint8_t way;
  std::atomic<std::uint8_t> state;
  std::uint8_t reader;  // which one read `bytes`
  std::uint8_t named;   // what `bytes` hold beyond the file's
};

// The include names that a reader met in a file it read and that no
// reader had met before, for the walk to queue: a block of the reader's
// own. After the header come `count` Met records, then the names, each
// ended by a NUL.
struct Met {
  std::uint32_t hash;
  std::uint32_t length;
};
struct MetNames {
  MetNames* next;
  std::uint32_t count;
  std::uint8_t way;  // that of the file they were met in
};

// The walk's.

// Whether any name was queued in the run.
bool AnyQueued();

// Queues `name`, whose hash is `hash`, in `kind`'s queue to be read `way`,
// unless it was queued before in the run (see invariant 5). A name the walk
// lists is counted for the readers at once where `listedAtOnce`. Returns 1
// when it counted a name for them, who may sleep. Without the memory for
// it, a name is not read ahead.
int QueueName(const char* name, std::size_t length, std::uint32_t hash,
              QueueKind kind, std::uint8_t way, bool listedAtOnce);

// Counts the sources and the names met written since the last time for
// the readers. Returns 1 when it counted any.
int PublishWritten();

// The entry queued for `name` of `length` bytes, passing over one MOVED,
// or null. A source found says that the walk has come to it.
Entry* FindQueued(const char* name, std::size_t length);

// Takes the blocks of names met that the readers pushed, oldest first,
// linked by `next`; the caller releases each with AheadRelease.
MetNames* TakeMetNames();

// The readers'.

// Claims the next name of `queue`: returns its entry, now READING, or null
// when there is none to read now. Places the walk has taken, and sources
// just after the last the walk came to, are passed over.
Entry* Claim(int queue);

// Whether `queue` holds places counted and not claimed.
bool Waiting(int queue);

// Marks `hash` as met; returns whether it was before. Two hashes on one
// mark only cost a name not read ahead of its listing.
bool MarkSeen(std::uint32_t hash);

// Hands the walk a block of names met.
void PushMetNames(MetNames* names);

// The walk's, with the readers stopped: frees every entry's bytes not
// taken, the names met not taken, and everything the queues hold, and
// starts them afresh.
void ClearQueues();

#endif
