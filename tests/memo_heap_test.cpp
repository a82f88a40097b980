// The memo's heap as the program links it: a resize keeps what the block
// holds, and one that cannot be met leaves the block as it was.
#include "walk/memo_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

bool Holds(const void* block, std::size_t size, unsigned char seed) {
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; i++)
    if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

void Fill(void* block, std::size_t size, unsigned char seed) {
  unsigned char* bytes = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < size; i++)
    bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

TEST(MemoHeap, AResizeKeepsTheContents) {
  void* block = MemoResize(nullptr, 100);
  ASSERT_NE(block, nullptr);
  Fill(block, 100, 3);
  // Through the sizes the memo's arrays take, doubling from 64 entries.
  for (std::size_t size = 256; size <= (std::size_t{1} << 22); size *= 2) {
    block = MemoResize(block, size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_TRUE(Holds(block, 100, 3)) << size;
  }
  block = MemoResize(block, 50);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(Holds(block, 50, 3));
  MemoRelease(block);
}

TEST(MemoHeap, AResizeThatCannotBeMetLeavesTheBlock) {
  void* block = MemoResize(nullptr, 4096);
  ASSERT_NE(block, nullptr);
  Fill(block, 4096, 11);
  EXPECT_EQ(MemoResize(block, SIZE_MAX / 2), nullptr);
  EXPECT_TRUE(Holds(block, 4096, 11));
  EXPECT_EQ(MemoResize(nullptr, SIZE_MAX / 2), nullptr);
  MemoRelease(block);
  MemoRelease(nullptr);
}

}  // namespace
