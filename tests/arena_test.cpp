#include "base/arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

const std::size_t CHUNK = 64;

// An arena on the fake list's heap, and every copy it made with the text
// it was made from.
class Arena : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override {
    ReleaseArena(&arena_);
    EXPECT_EQ(fake::LiveBlocks(), 0);
    EXPECT_EQ(fake::HeapDamage(), "");
  }
  char* Copy(const std::string& text) {
    char* copy = ArenaCopy(&arena_, text.data(), text.size());
    if (copy != nullptr) copies_.push_back({copy, text});
    return copy;
  }
  // Every copy made still holds its text and its NUL, where it was made.
  void ExpectCopiesKept() {
    for (const auto& made : copies_)
      EXPECT_EQ(std::string(made.first), made.second);
  }
  TextArena arena_ = NewArena(&PROGRAM_HEAP, CHUNK);
  std::vector<std::pair<const char*, std::string>> copies_;
};

// Texts of every size round a chunk's: each copy stays whole where it was
// made, whatever came after it, one that fills a chunk to its last byte
// included; the strict heap finds any byte written past a chunk.
TEST_F(Arena, EveryCopyStaysWholeWhereItWasMade) {
  const std::size_t sizes[] = {0,         1,     CHUNK - 2, CHUNK - 1, CHUNK,
                               CHUNK + 1, 3,     CHUNK - 5, 4,         2,
                               0,         CHUNK, 10,        5 * CHUNK, 1};
  char letter = 'a';
  for (std::size_t size : sizes) {
    ASSERT_NE(Copy(std::string(size, letter)), nullptr) << size;
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  ExpectCopiesKept();
  EXPECT_EQ(fake::HeapDamage(), "");
}

// A text that fits the rest of a chunk goes there; one that does not, and
// one too large for any chunk, each begin a chunk of their own.
TEST_F(Arena, ACopyBeginsAChunkOnlyWhenTheRestIsTooSmall) {
  struct {
    std::size_t length;
    long newBlocks;  // the array of chunks counts once
  } cases[] = {{CHUNK - 11, 2}, {9, 0}, {0, 1},        {CHUNK - 2, 0},
               {CHUNK - 1, 1},  {1, 1}, {3 * CHUNK, 1}};
  for (const auto& c : cases) {
    const long before = fake::LiveBlocks();
    ASSERT_NE(Copy(std::string(c.length, 'x')), nullptr) << c.length;
    EXPECT_EQ(fake::LiveBlocks() - before, c.newBlocks) << c.length;
  }
  ExpectCopiesKept();
}

// Whichever allocation fails (of the array of chunks grown, or of the
// chunk), the copy is null, the copies before it stay, and the arena takes
// the next copy as if nothing had failed.
TEST_F(Arena, ACopyWithoutMemoryLeavesTheArenaAsItWas) {
  for (int nth : {1, 2}) {
    // Chunks filled to their last byte, until the array of chunks is full.
    do ASSERT_NE(Copy(std::string(CHUNK - 1, 'k')), nullptr);
    while (arena_.chunkCount < arena_.chunkCapacity);
    fake::FailAllocation(nth);
    const long before = fake::LiveBlocks();
    const std::size_t chunks = arena_.chunkCount;
    EXPECT_EQ(ArenaCopy(&arena_, "lost", 4), nullptr) << nth;
    EXPECT_EQ(fake::LiveBlocks(), before) << nth;
    EXPECT_EQ(arena_.chunkCount, chunks) << nth;
    ASSERT_NE(Copy("found"), nullptr) << nth;
    EXPECT_EQ(arena_.chunkCount, chunks + 1) << nth;
  }
  ExpectCopiesKept();
}

// Emptied, the arena gives every chunk back, keeps its array of chunks, and
// copies again from a fresh chunk.
TEST_F(Arena, EmptyingGivesBackEveryChunk) {
  for (int i = 0; i < 10; i++) ASSERT_NE(Copy(std::string(40, 'e')), nullptr);
  EmptyArena(&arena_);
  copies_.clear();
  EXPECT_EQ(fake::LiveBlocks(), 1);
  EXPECT_EQ(arena_.chunkCount, 0u);
  ASSERT_NE(Copy("again"), nullptr);
  EXPECT_EQ(fake::LiveBlocks(), 2);
  ExpectCopiesKept();
}

}  // namespace
