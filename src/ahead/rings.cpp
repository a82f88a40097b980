#include "ahead/rings.h"

#if INCSIFT_THREADS

#include <atomic>

#include "ahead/ahead_heap.h"
#include "ahead/ahead_types.h"

namespace {

// Each member says its first value, so that the rings start as zeros with
// nothing to run: a constructor run at start-up wrote into each of their 34
// pages, a page fault each, in every run, with readers or not.
struct alignas(64) SpentRing {
  char* places[SPENT_RING] = {};
  // How many buffers the walk has put in the ring, and how many the reader
  // has freed, counted from the start of the run.
  alignas(64) std::atomic<std::uint32_t> handed{0};
  alignas(64) std::atomic<std::uint32_t> freed{0};
};

// The walk's own: for each reader, the buffers it has put in the ring, and
// how many it last saw freed.
struct SpentPut {
  std::uint32_t put;
  std::uint32_t freedSeen;
};

struct RingState {
  SpentRing rings[READ_AHEAD_THREADS_LIMIT];
  SpentPut puts[READ_AHEAD_THREADS_LIMIT] = {};
};

RingState State;

// Says every buffer the walk has put in `reader`'s ring.
void HandBackSpent(int reader) {
  State.rings[reader].handed.store(State.puts[reader].put,
                                   std::memory_order_release);
}

}  // namespace

void PutSpent(int reader, char* bytes) {
  SpentRing& ring = State.rings[reader];
  SpentPut& mine = State.puts[reader];
  if (mine.put - mine.freedSeen == SPENT_RING)
    mine.freedSeen = ring.freed.load(std::memory_order_acquire);
  if (mine.put - mine.freedSeen == SPENT_RING) {
    AheadRelease(bytes);
    return;
  }
  ring.places[mine.put % SPENT_RING] = bytes;
  if (++mine.put % SPENT_BATCH == 0) HandBackSpent(reader);
}

void FreeSpent(int reader) {
  SpentRing& ring = State.rings[reader];
  const std::uint32_t handed = ring.handed.load(std::memory_order_acquire);
  std::uint32_t freed = ring.freed.load(std::memory_order_relaxed);
  if (freed == handed) return;
  for (; freed != handed; freed++)
    AheadRelease(ring.places[freed % SPENT_RING]);
  ring.freed.store(freed, std::memory_order_release);
}

void ClearRings(int readers) {
  for (int reader = 0; reader < readers; reader++) {
    HandBackSpent(reader);
    FreeSpent(reader);
    State.rings[reader].handed.store(0, std::memory_order_relaxed);
    State.rings[reader].freed.store(0, std::memory_order_relaxed);
    State.puts[reader] = SpentPut{0, 0};
  }
}

#endif
