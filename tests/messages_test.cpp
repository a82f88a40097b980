#include "base/messages.h"

#include <gtest/gtest.h>

#include <climits>

#include "fake_platform.h"

namespace {

TEST(ReportError, FormatsStringsAndNumbers) {
  fake::Reset();
  ReportError("incsift: '%s' line %ld too long\n", "a.h", 3L);
  ReportError("%d %ld %ld %s|\n", -12, LONG_MAX, LONG_MIN, "");
  EXPECT_EQ(fake::Errors(),
            "incsift: 'a.h' line 3 too long\n"
            "-12 9223372036854775807 -9223372036854775808 |\n");
}

TEST(ReportError, LongTextsArriveWhole) {
  fake::Reset();
  std::string name(5000, 'n');
  ReportError("incsift: Can't open '%s'\n", name.c_str());
  EXPECT_EQ(fake::Errors(), "incsift: Can't open '" + name + "'\n");
}

TEST(AssertDeathTest, QuotesTheExpressionAndEndsAbnormally) {
  EXPECT_DEATH(ASSERT(FALSE),
               "^Assertion failed: FALSE, file .*messages_test.cpp, line "
               "[0-9]+\n$");
}

}  // namespace
