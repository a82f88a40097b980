#include "base/messages.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fake_platform.h"

namespace {

// The expected digits are the limits of a 64-bit long, so this holds only where long has 64 bits.
TEST(ReportError, FormatsStringsAndNumbers) {
  fake::Reset();
  ReportError("incsift: '%s' line %ld too long\n", "a.h", 3L);
  ReportError("%d %ld %ld %s|\n", -12, LONG_MAX, LONG_MIN, "");
  EXPECT_EQ(fake::Errors(),
            "incsift: 'a.h' line 3 too long\n"
            "-12 9223372036854775807 -9223372036854775808 |\n");
}

// The name alone is 5000 characters, so cutting the text at a smaller fixed buffer would fail the
// comparison.
TEST(ReportError, LongTextsArriveWhole) {
  fake::Reset();
  std::string name(5000, 'n');
  ReportError("incsift: Can't open '%s'\n", name.c_str());
  EXPECT_EQ(fake::Errors(), "incsift: Can't open '" + name + "'\n");
}

// A message reported by its entry: its family's prefix, then its text with
// the name and the number in their places, all in one write; held like any
// other while messages are held.
TEST(Report, WritesTheEntryWithItsFamilysPrefixInOneWrite) {
  struct Case {
    Message message;
    const char* text;
    long number;
    std::string expected;
  };
  const Case cases[] = {
      {MSG_WARN_CANT_OPEN, "port.h", 0,
       "incsift: Warning: can't open 'port.h'\n"},
      {MSG_CANT_OPEN, "@list", 0, "incsift: Can't open '@list'\n"},
      {MSG_LINE_TOO_LONG, "a b.c", -70000,
       "incsift: 'a b.c' line -70000 too long\n"},
      {MSG_CANT_WRITE_OUTPUT, nullptr, 0,
       "incsift: Can't write standard output\n"},
      {MSG_CANT_REPLACE, "deps.mk", 0, "incsift: Can't replace 'deps.mk'\n"},
      {MSG_OUT_OF_MEMORY, nullptr, 0, "Out of memory\n"},
      {MSG_UNKNOWN_OPTION, "-x", 0, "Unknown option: '-x'\n"},
      {MSG_UNRECOGNIZED_EXTENSION, "%s.txt", 0,
       "'%s.txt' does not have a recognized extension\n"},
      {MSG_DEPEND_RULE_WITHOUT_OUTPUT, nullptr, 0,
       "--depend-rule needs --output=FILE\n"},
  };
  for (const Case& c : cases) {
    fake::Reset();
    Report(c.message, c.text, c.number);
    EXPECT_EQ(fake::Transcript(), "<error>" + c.expected + "</error>")
        << c.expected;
  }

  fake::Reset();
  HoldMessages(1);
  Report(MSG_WARN_CANT_OPEN, "a.h");
  Report(MSG_OUT_OF_MEMORY);
  EXPECT_EQ(fake::Errors(), "");
  WriteHeldMessages();
  EXPECT_EQ(fake::Errors(),
            "incsift: Warning: can't open 'a.h'\nOut of memory\n");
}

// Messages held behind the walk's rule jobs: texts on either side of the
// holding buffer's first size and its doublings, long ones in several
// pieces, all written in the order met once released, and none of those
// dropped.
TEST(HeldMessages, GoOutInOrderOnceReleasedAndNotOnceDropped) {
  fake::Reset();
  ReportError("before\n");
  HoldMessages(1);
  std::string held;
  for (std::size_t length : {10, 1000, 1030, 5000, 1}) {
    std::string name(length, static_cast<char>('a' + length % 26));
    ReportError("'%s'\n", name.c_str());
    held += "'" + name + "'\n";
  }
  EXPECT_EQ(fake::Errors(), "before\n");
  HoldMessages(0);
  ReportError("at once\n");
  WriteHeldMessages();
  ReportError("after\n");
  EXPECT_EQ(fake::Errors(), "before\nat once\n" + held + "after\n");

  fake::Reset();
  HoldMessages(1);
  ReportError("'%s'\n", std::string(3000, 'd').c_str());
  DropHeldMessages();
  ReportError("after\n");
  EXPECT_EQ(fake::Errors(), "after\n");
}

// The pattern wants FALSE as spelled, not its expansion, and accepts any line number so that edits
// above don't break it.
TEST(AssertDeathTest, QuotesTheExpressionAndEndsAbnormally) {
  EXPECT_DEATH(ASSERT(FALSE),
               "^Assertion failed: FALSE, file .*messages_test.cpp, line "
               "[0-9]+\n$");
}

}  // namespace
