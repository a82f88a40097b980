// The rings of spent buffers: the walk hands each buffer it took back to
// the reader that filled it, which frees it into its own heap (freeing
// memory another thread made costs a lock of that thread's heap), soon, so
// that its next reads use that memory again. The walk writes nothing into
// a buffer, whose lines stay in the reader's cache, and says the places it
// filled SPENT_BATCH at a time, so that it takes the line of the count from
// the reader watching it once in so many files, not once a file.
//
// Who may change what, for the ring of reader r (W: the walk's thread;
// r: that reader; "stopped": after the readers were joined):
//
//   what                    | W                         | r
//   ------------------------+---------------------------+--------------------
//   places[i], put <= i     | writes, then counts it in | -
//   < freedSeen + ring size | `handed` later            |
//   places[i], freed <= i   | -                         | reads, frees the
//   < handed                |                           | buffer
//   handed                  | store (release)           | load (acquire)
//   freed                   | load (acquire) when full; | store (release)
//                           | frees the rest stopped    |
//   put, freedSeen          | only W                    | -
//
// Invariants:
//   1. freed <= handed <= put <= freedSeen + SPENT_RING <= freed +
//      SPENT_RING, counted from the start of the run (the counts wrap).
//   2. The walk writes no place between `freed` and `put`: those the
//      reader has not freed yet.
//   3. Every buffer handed back is freed once: by its reader, by the walk
//      where the ring is full, or by the walk once the readers are stopped.
#ifndef INCSIFT_AHEAD_RINGS_H
#define INCSIFT_AHEAD_RINGS_H

#include <cstdint>

const std::uint32_t SPENT_RING = 256;  // places, a power of two
const std::uint32_t SPENT_BATCH = 16;

// The walk's: hands the buffer `bytes` back to `reader`, or frees it where
// that reader's ring is full.
void PutSpent(int reader, char* bytes);

// The reader's: frees every buffer the walk has said so far for `reader`.
void FreeSpent(int reader);

// The walk's, with the readers stopped: frees what the first `readers`
// rings still hold and starts them afresh.
void ClearRings(int readers);

#endif
