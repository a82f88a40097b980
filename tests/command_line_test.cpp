/*
 * Checks how a raw command line becomes an argument vector: it is split at blanks, arguments with
 * quotes are marked, and unquoted patterns are expanded to the names they match. Splitting and
 * matching are tested on text alone; expansion reads the fake platform's directory entries, which
 * the fixture sets up anew for each test. The last test runs the steps together through
 * BuildArgumentVector.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

using Strings = std::vector<std::string>;

Strings Texts(const char* line) {
  Strings texts;
  for (const SplitArgument& a : SplitCommandLine(line)) texts.push_back(a.text);
  return texts;
}

// Backslashes are special only in a run that ends at a quote: each pair gives one, and an odd one
// left over makes the quote literal. A carriage return ends the line even inside open quotes, and
// an empty pair of quotes still yields an argument.
TEST(SplitCommandLine, BlanksQuotesAndBackslashes) {
  struct {
    const char* line;
    Strings arguments;
  } cases[] = {
      {"a.c  b.c\t-t8", {"a.c", "b.c", "-t8"}},
      {"  ", {}},
      {"a.c\rb.c", {"a.c"}},
      {"\"my file.c\" x", {"my file.c", "x"}},
      {"src\\\\\"my file\".c", {"src\\my file.c"}},
      {"\"src\\my file.c\"", {"src\\my file.c"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"open to the end", {"open to the end"}},
      {"\"open\r rest", {"open"}},
      {"a\\b\\\\c", {"a\\b\\\\c"}},
      {"a\\\\\"b c\"", {"a\\b c"}},       // 2 backslashes: 1, quote opens
      {"a\\\"b c", {"a\"b", "c"}},        // 1 backslash: literal quote
      {"a\\\\\\\"b c", {"a\\\"b", "c"}},  // 3 backslashes: 1 and a quote
      {"\"a\\\"b\" c", {"a\"b", "c"}},    // escaped quote inside quotes
      {"x\"a\"\"b\"y", {"xaby"}},
      {"-l \"80\"", {"-l", "80"}},
      {"\"-l 80\"", {"-l 80"}},
  };
  for (auto& c : cases) EXPECT_EQ(Texts(c.line), c.arguments) << c.line;
}

TEST(SplitCommandLine, MarksArgumentsWithAQuotedStretch) {
  // A quoted stretch in the middle, as in the third argument, marks the whole argument.
  std::vector<SplitArgument> split =
      SplitCommandLine("*.c \"*.c\" a\"*\".c \\\"*.c");
  ASSERT_EQ(split.size(), 4u);
  EXPECT_FALSE(split[0].quoted);
  EXPECT_TRUE(split[1].quoted);
  EXPECT_TRUE(split[2].quoted);
  EXPECT_FALSE(split[3].quoted);  // an escaped quote begins no stretch
}

TEST(MatchPattern, StarsQuestionMarksAndCase) {
  // A star may stand for nothing, but a question mark needs a character. *.* matches even a name
  // without a dot, while m*.* still needs its m.
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.c", "a.c", true},     {"*.c", "A.C", true},
      {"*.c", "a.cc", false},   {"*.c", ".c", true},
      {"a?.c", "ab.c", true},   {"a?.c", "a.c", false},
      {"*", "x", true},         {"*a*b", "xaxxb", true},
      {"*a*b", "xab.c", false}, {"*.*", "makefile", true},
      {"*.*", "a.c", true},     {"m*.*", "x", false},
      {"**", "", true},         {"?", "", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match)
        << c.pattern << " " << c.name;
}

class Expansion : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    // Added out of order, so that a sorted result cannot come from the order of adding.
    for (const char* name : {"b.c", ".", "..", "a.c", "B.c", "x.h", "sub"})
      fake::AddDirectoryEntry("", name);
    // Matches *.c and * by name, yet no result below may contain it.
    fake::AddDirectoryEntry("", "hidden.c", true);
    fake::AddDirectoryEntry("src\\", "z.c");
    fake::AddDirectoryEntry("src\\", "y.c");
    fake::AddDirectoryEntry("C:", "d.c");
  }
  static Strings Expand(const char* text, bool quoted = false) {
    return ExpandArgument({text, quoted});
  }
};

TEST_F(Expansion, PatternsBecomeSortedNames) {
  // Capitals sort first, as in ASCII, so B.c comes before a.c.
  EXPECT_EQ(Expand("*.c"), (Strings{"B.c", "a.c", "b.c"}));
  EXPECT_EQ(Expand("*"), (Strings{"B.c", "a.c", "b.c", "sub", "x.h"}));
  EXPECT_EQ(Expand("?.h"), (Strings{"x.h"}));
  EXPECT_EQ(Expand("src\\*.c"), (Strings{"src\\y.c", "src\\z.c"}));
  EXPECT_EQ(Expand("C:*.c"), (Strings{"C:d.c"}));
}

TEST_F(Expansion, WhatStaysAsItIs) {
  EXPECT_EQ(Expand("a.c"), (Strings{"a.c"}));
  EXPECT_EQ(Expand("*.c", true), (Strings{"*.c"}));
  EXPECT_EQ(Expand("*.asm"), (Strings{"*.asm"}));  // matches nothing
  EXPECT_EQ(Expand("..*"), (Strings{"..*"}));      // only . and ..
  EXPECT_EQ(Expand("nodir\\*.c"), (Strings{"nodir\\*.c"}));
  EXPECT_EQ(Expand("ab:*.c"), (Strings{"ab:*.c"}));  // a colon not second
}

TEST_F(Expansion, TheWholeVector) {
  // Only the unquoted *.c expands, in its place among the arguments; the quoted one stays as text.
  EXPECT_EQ(
      BuildArgumentVector("\"C:\\Program Files\\incsift.exe\" -t8 *.c \"*.c\""),
      (Strings{"C:\\Program Files\\incsift.exe", "-t8", "B.c", "a.c", "b.c",
               "*.c"}));
  EXPECT_EQ(BuildArgumentVector("incsift.exe"), (Strings{"incsift.exe"}));
  EXPECT_EQ(BuildArgumentVector("incsift x.c"), (Strings{"incsift", "x.c"}));
}

}  // namespace
