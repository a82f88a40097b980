// A regular file read whole at once: to the size it was opened with, or to
// its end; files that grew or shrank after their size was taken, read
// errors, the limit, and memory that runs out.
#include "ahead/whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "ahead/ahead_heap.h"
#include "fake_platform.h"

namespace {

const char* const NOTHING = nullptr;  // the read gives no buffer

struct Case {
  const char* what;
  WholeRead read;
  std::size_t limit;
  long told;          // the size the open tells, -1: the bytes' own
  std::size_t chunk;  // the most bytes a read hands out, 0: any
  long failAfter;     // a read error once this many bytes are read, -1: none
  const char* expected;
  long reads;
};

const std::string TEN = "0123456789";

TEST(ReadWholeFile, ReadsAsOpenedOrToTheEnd) {
  const Case cases[] = {
      {"as opened: one read of its size", WHOLE_AS_OPENED, 64, -1, 0, -1,
       "0123456789", 1},
      {"to the end: one more read finds the end", WHOLE_TO_THE_END, 64, -1, 0,
       -1, "0123456789", 2},
      {"as opened, in pieces of 3", WHOLE_AS_OPENED, 64, -1, 3, -1,
       "0123456789", 4},
      {"to the end, in pieces of 3", WHOLE_TO_THE_END, 64, -1, 3, -1,
       "0123456789", 5},
      {"as opened, empty", WHOLE_AS_OPENED, 64, 0, 0, -1, "", 1},
      {"as opened, at the limit", WHOLE_AS_OPENED, 10, -1, 0, -1, "0123456789",
       1},
      {"as opened, beyond the limit: not opened", WHOLE_AS_OPENED, 9, -1, 0, -1,
       NOTHING, 0},
      {"to the end, beyond the limit: not opened", WHOLE_TO_THE_END, 9, -1, 0,
       -1, NOTHING, 0},
      {"as opened, grown, its buffer doubled within the limit", WHOLE_AS_OPENED,
       8, 2, 0, -1, "0123456789", 4},
      {"as opened, grown, its buffer doubled from the limit itself",
       WHOLE_AS_OPENED, 6, 2, 0, -1, "0123456789", 4},
      {"as opened, grown beyond the limit: nothing", WHOLE_AS_OPENED, 5, 2, 0,
       -1, NOTHING, 2},
      {"to the end, grown beyond the limit", WHOLE_TO_THE_END, 2, 2, 0, -1,
       "0123456789", 4},
      {"as opened, shrunk", WHOLE_AS_OPENED, 64, 20, 0, -1, "0123456789", 2},
      {"to the end, shrunk", WHOLE_TO_THE_END, 64, 20, 0, -1, "0123456789", 2},
      {"as opened, a read error: nothing", WHOLE_AS_OPENED, 64, -1, 0, 4,
       NOTHING, 2},
      {"to the end, a read error ends it", WHOLE_TO_THE_END, 64, -1, 0, 4,
       "0123", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    fake::AddFile("f", c.told == 0 ? "" : TEN);
    if (c.told >= 0) fake::SetAheadSize("f", static_cast<std::size_t>(c.told));
    fake::SetReadChunk(c.chunk);
    if (c.failAfter >= 0)
      fake::FailReadsAfter("f", static_cast<std::size_t>(c.failAfter));
    std::size_t length = 12345;
    char* bytes = ReadWholeFile("f", c.limit, c.read, &length);
    if (c.expected == NOTHING) {
      EXPECT_EQ(bytes, nullptr);
    } else {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(std::string(bytes, length), c.expected);
    }
    EXPECT_EQ(fake::ReadCount(), c.reads);
    EXPECT_EQ(fake::AheadOpenNow(), 0);
    AheadRelease(bytes);
  }
}

// No regular file, and memory out at the first buffer or at its growth:
// nothing, and no block left behind (the heap check sees to that).
TEST(ReadWholeFile, GivesNothingForWhatIsNoRegularFileOrWithoutMemory) {
  for (WholeRead read : {WHOLE_AS_OPENED, WHOLE_TO_THE_END}) {
    std::size_t length;
    fake::Reset();
    fake::AddSpecialFile("fifo", TEN);
    EXPECT_EQ(ReadWholeFile("fifo", 64, read, &length), nullptr);
    EXPECT_EQ(ReadWholeFile("absent", 64, read, &length), nullptr);
    EXPECT_TRUE(fake::AheadOpens().empty());
    for (int nth : {1, 2}) {
      fake::Reset();
      fake::AddFile("f", TEN);
      fake::SetAheadSize("f", 2);
      fake::FailAheadAllocation(nth);
      EXPECT_EQ(ReadWholeFile("f", 64, read, &length), nullptr) << nth;
      EXPECT_EQ(fake::AheadOpenNow(), 0);
    }
  }
}

}  // namespace
