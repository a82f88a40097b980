#include "ahead/rings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ahead/ahead_heap.h"
#include "fake_platform.h"

namespace {

char* Buffer() { return static_cast<char*>(AheadResize(nullptr, 16)); }

// The walk fills a reader's ring, the reader frees what was said to it, and
// the walk fills the places freed once more: every buffer goes back once.
// The two threads meet only through the ring's counts (the test's own flag
// orders nothing), so the ThreadSanitizer build sees whether the walk's
// writes to a place come after the reader's read of it.
TEST(Rings, PlacesTheReaderFreedAreFilledAgainByTheWalk) {
  fake::Reset();
  for (std::uint32_t i = 0; i < SPENT_RING; i++) PutSpent(0, Buffer());
  std::atomic<bool> freed{false};
  std::thread reader([&freed] {
    FreeSpent(0);
    freed.store(true, std::memory_order_relaxed);
  });
  while (!freed.load(std::memory_order_relaxed)) std::this_thread::yield();
  EXPECT_EQ(fake::AheadLiveBlocks(), 0);
  for (std::uint32_t i = 0; i < SPENT_RING; i++) PutSpent(0, Buffer());
  EXPECT_EQ(fake::AheadLiveBlocks(), static_cast<long>(SPENT_RING));
  reader.join();
  ClearRings(1);
  EXPECT_EQ(fake::AheadLiveBlocks(), 0);
}

}  // namespace
