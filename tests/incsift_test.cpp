#include "incsift.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "file_slots.h"
#include "program_state.h"

namespace {

TEST(ReadOptionValue, NumbersModulo65536) {
  struct {
    const char* text;
    int value;  // -1: no number
  } cases[] = {
      {"80", 80},
      {"+80", 80},
      {"-1", 65535},
      {"65536", 0},
      {"65535", 65535},
      {"100x", 100},
      {" \t\n\v\f\r80", 80},
      {"007", 7},
      {"-0", 0},
      {"-65535", 1},
      {"99999999999999999999", 65535},  // 10^20 - 1
      {"", -1},
      {"x", -1},
      {"+", -1},
      {"-", -1},
      {"- 1", -1},
      {"+ 1", -1},
      {"+-1", -1},
      {"x80", -1},
  };
  for (auto& c : cases) {
    std::uint16_t value = 12345;
    int read = ReadOptionValue(c.text, &value);
    if (c.value < 0) {
      EXPECT_EQ(read, 0) << c.text;
      EXPECT_EQ(value, 12345) << c.text;
    } else {
      EXPECT_EQ(read, 1) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ProgramEntry, NoListNoArgument) {
  ResetProgramState();
  fake::AddFile("a.c", "");
  fake::FailAllocation(1);
  char name[] = "incsift", source[] = "a.c";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(ProgramEntry(2, argv), 1);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_TRUE(fake::Opens().empty());
  EXPECT_EQ(fake::Output(), "");
}

TEST(ProgramEntry, ReleasesTheListAfterTheLastArgument) {
  ResetProgramState();
  fake::AddFile("a.c", "#include \"x.h\"\n");
  char name[] = "incsift", source[] = "a.c";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(ProgramEntry(2, argv), 0);
  EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c x.h\n");
  EXPECT_EQ(FileSlot, nullptr);
  EXPECT_EQ(fake::LiveBlocks(), 0);
}

}  // namespace
