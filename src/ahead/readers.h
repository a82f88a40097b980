// The readers: threads that claim names from the queues (queue.h), read
// each whole file into a buffer of their own, look in it for the include
// names the walk will meet there through the walk's own reader of lines
// (text_file.h), and leave it for the walk to take; they free the buffers
// the walk hands back (rings.h). The first reader starts the others. A
// reader out of work sleeps at once, until the walk wakes it, or a reader
// that claimed a name with more waiting behind it; one stopped by the
// budget is woken only once the walk has handed back half of it.
//
// Who may change what (W: the walk's thread; R: any reader; R0: the first
// reader; "stopped": after StopReaders):
//
//   what                 | W                           | R
//   ---------------------+-----------------------------+----------------------
//   asked, the processors| before the first starts     | read
//   the threads          | starts R0; joins them       | R0 starts the rest
//   started              | waits for it at the stop    | R0 stores it once
//   stopping             | stores at the stop          | load (acquire)
//   sleepers             | loads; wakes one under the  | adds itself under the
//                        | lock where all sleep and    | lock, waits, takes
//                        | work waits                  | itself off; wakes the
//                        |                             | next where work waits
//   walkAsleep           | stores under the lock       | loads; notifies
//                        |                             | under the lock
//   held (the budget)    | takes off what was handed   | adds what it read
//                        | back                        |
//   the walk's own rooms | only W                      | -
//   a reader's own rooms | -                           | only that reader
//   everything, at the   | stopped                     | -
//   end of StopReaders   |                             |
//
// Invariants:
//   1. No wake-up is lost: each side stores its mark or its work before it
//      looks at the other's (all in one order), so that one of the two
//      always sees the other.
//   2. The walk waits only for an entry READING; its reader stores READ or
//      LEFT, then wakes the walk if it is marked asleep.
//   3. A reader holds at most one handle, and calls the host only through
//      PlatformOpenAhead, PlatformRead and PlatformCloseAhead (and, as it
//      starts, PlatformOwnHandles and PlatformKeepOffProcessor, the first
//      one PlatformCurrentProcessor).
//   4. A reader claims a name only while less than READ_AHEAD_BYTES are
//      held, so at most one file per reader, and one of the walk's, stands
//      beyond it.
//   5. The names a reader hands over with a file's bytes are every name
//      the walk's reading of them would meet, or none.
//   6. No run waits on a sleeping reader: the walk waits only for a name
//      a reader has claimed (2), and reads for itself one no reader has.
//      A reader left asleep with names waiting costs time, not a result.
#ifndef INCSIFT_AHEAD_READERS_H
#define INCSIFT_AHEAD_READERS_H

#include <cstddef>
#include <cstdint>

#include "ahead/ahead_types.h"
#include "ahead/queue.h"

// Any thread's: the readers' own cut of an include line, which must agree
// with the walk's matcher (matchers.h) on every line the walk's reader of
// lines takes. The include name in the `length` characters at `text`, read
// `way` (LOOK_ASM or not), cut from a copy of them with its NUL in `line`,
// which has `room` bytes; its length in `*nameLength`. Returns null where
// the line names none. A line of `room` characters or more that opens as
// an include line does is not looked at: `*unread` is set, and null
// returned.
const char* MatchLine(const char* text, std::size_t length, std::uint8_t way,
                      char* line, std::size_t room, std::size_t* nameLength,
                      bool* unread);

// All the walk's.

// Starts `readers` readers. Returns how many were asked for: 0 where the
// first could not be started.
int StartReaders(int readers);

// How many readers were asked for; 0 while none run.
int ReadersAsked();

// Wakes one reader, where all sleep and a name waits for them, after the
// walk has published a name or made room; a reader awake comes to it, and
// wakes the next sleeper as it claims a name with more behind it.
void WakeReaders();

// Makes room for `bytes` more in the budget, handed back.
void GiveRoom(std::size_t bytes);

// With a few readers, the walk about to wait for a reader reads the next
// name it listed that no reader has claimed, as a reader would.
void WalkReadsAhead();

// Waits for the entry a reader is reading. Returns its state once the
// reader is done.
std::uint8_t WaitForReader(const Entry& entry);

// Which reader read a buffer the walk read itself: none, it frees it.
const int WALK_READER = READ_AHEAD_THREADS_LIMIT - 1;  // beyond every reader

// Stops the readers, waits for them, frees what the walk's own reading
// ahead kept and starts the state afresh. Returns how many ran.
int StopReaders();

#endif
