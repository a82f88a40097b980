/*
 * Checks the four include matchers, the plain and compiler forms for C and for assembler, on
 * single source lines. Tables pair a line with the name expected from it, and a shared helper runs
 * one matcher over a table and compares. The last test goes through MatchInclude, which picks the
 * matcher by number, and checks how CompilerMatcher maps a plain matcher to its compiler form. No
 * state passes from one test to another.
 */
#include "text/matchers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty `name` still expects a match: `#include ""` gives "", which is a different result from
// null. The pointer is not a copy, so its text must outlive the call that uses the table.
struct MatchCase {
  std::string line;
  const char* name;  // null: no directive
};

void ExpectMatches(char* (*match)(char*), const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    // The matchers take a writable line, so each works on a copy; `c.line` stays whole for the
    // failure messages.
    std::string buffer = c.line;
    const char* name = match(&buffer[0]);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.line;
    } else {
      // Stops this table at the first missing match, since comparing the text of a null name would
      // tell nothing; a wrong name only records a failure and the next case runs.
      ASSERT_NE(name, nullptr) << c.line;
      EXPECT_STREQ(name, c.name) << c.line;
    }
  }
}

// The keyword must follow the hash directly and in lower case, and only spaces and tabs count as
// blanks before it: a vertical tab there means no match. The name ends at the next quote, so a
// second quoted name is ignored.
TEST(MatchCInclude, TakesQuotedNamesOnly) {
  ExpectMatches(MatchCInclude,
                {
                    {"#include \"a.h\"", "a.h"},
                    {"  \t #include\t\"a.h\" /* why */", "a.h"},
                    {"#include\"a.h\"", "a.h"},
                    {"#include \"my file.h\"", "my file.h"},
                    {"#include \"\"", ""},
                    {"#include \"a.h\" \"b.h\"", "a.h"},
                    {"#include \"..\\dos\\path.h\"", "..\\dos\\path.h"},
                    {"# include \"a.h\"", nullptr},
                    {"#INCLUDE \"a.h\"", nullptr},
                    {"#include <a.h>", nullptr},
                    {"#include A_H", nullptr},
                    {"#includes \"a.h\"", nullptr},
                    {"#include \"a.h", nullptr},
                    {"/* x */ #include \"a.h\"", nullptr},
                    {"#include", nullptr},
                    {"", nullptr},
                    {"\v#include \"a.h\"", nullptr},
                });
}

// Nothing has to separate the keyword from the name: in `includelib k.lib` the name starts right
// after `include` and stops at the blank, giving "lib". Quotes and brackets are ordinary
// characters here, and the keyword counts in all lower or all upper case, not mixed.
TEST(MatchAsmInclude, TakesBareNamesUpToABlankOrSemicolon) {
  ExpectMatches(MatchAsmInclude, {
                                     {"include a.inc ; comment", "a.inc"},
                                     {"\tINCLUDE a.inc", "a.inc"},
                                     {"INCLUDE a.inc;comment", "a.inc"},
                                     {"include\ta.inc\tx", "a.inc"},
                                     {"include \"a.inc\"", "\"a.inc\""},
                                     {"include <a.inc>", "<a.inc>"},
                                     {"include", ""},
                                     {"include ; comment", ""},
                                     {"includelib k.lib", "lib"},
                                     {"INCLUDELIB K.LIB", "LIB"},
                                     {"Include a.inc", nullptr},
                                     {"x: include a.inc", nullptr},
                                     {"; include a.inc", nullptr},
                                     {"", nullptr},
                                 });
}

// A name in angle brackets comes with the mark in front of it.
const std::string ANGLED(1, ANGLE_MARK);

TEST(MatchCompilerCInclude, TakesBlanksAfterTheHashAndAngleBrackets) {
  const std::string types = ANGLED + "types.h";
  // The strings built inside the table last until this whole call ends, so their c_str() pointers
  // hold while the cases run.
  ExpectMatches(
      MatchCompilerCInclude,
      {
          {"#include \"a.h\"", "a.h"},
          {"  \t #include\t\"a.h\" /* why */", "a.h"},
          {"#  include \"3dfx_des.h\"", "3dfx_des.h"},
          {"# \t include\"a.h\"", "a.h"},
          {"#include <types.h>", types.c_str()},
          {"\t#\tinclude\t<types.h> /* x */", types.c_str()},
          {"#include<types.h>", types.c_str()},
          {"#include <sys\\types.h> <b.h>", (ANGLED + "sys\\types.h").c_str()},
          {"#include <>", ANGLED.c_str()},
          {"#include <a.h\"", nullptr},
          {"#include \"a.h", nullptr},
          {"#include A_H", nullptr},
          {"#INCLUDE <a.h>", nullptr},
          {"#includes <a.h>", nullptr},
          {"#includ <a.h>", nullptr},
          {"#", nullptr},
          {"##include \"a.h\"", nullptr},
          {"\v#include <a.h>", nullptr},
      });
}

// A name closes only with the mark that opened it, so `'a.inc"'` keeps its double quote. Without a
// closing mark the line is read as a bare name, opening mark included.
TEST(MatchCompilerAsmInclude, TakesNamesOutOfQuotesAndBrackets) {
  const std::string inc = ANGLED + "a.inc";
  ExpectMatches(MatchCompilerAsmInclude,
                {
                    {"INCLUDE 'ID_VL.EQU'", "ID_VL.EQU"},
                    {"include \"r.inc\" ; comment", "r.inc"},
                    {"\tinclude\t<a.inc>", inc.c_str()},
                    {"include 'my file.inc'", "my file.inc"},
                    {"include 'a.inc\"'", "a.inc\""},
                    {"include ''", ""},
                    // Every other line as without the option.
                    {"include a.inc ; comment", "a.inc"},
                    {"include 'a.inc", "'a.inc"},
                    {"include <a.inc", "<a.inc"},
                    {"include \"a.inc", "\"a.inc"},
                    {"includelib k.lib", "lib"},
                    {"include", ""},
                    {"Include 'a.inc'", nullptr},
                    {"; include 'a.inc'", nullptr},
                });
}

// The matchers by their number, as the walk and the readers apply them.
TEST(MatchInclude, AppliesTheMatcherNamed) {
  const char* const line = "#  include <x.h>";
  const Matcher matchers[] = {MATCH_C, MATCH_ASM, MATCH_C_COMPILER,
                              MATCH_ASM_COMPILER};
  // Runs parallel to `matchers`, and the loop indexes both up to MATCHER_COUNT, so a new matcher
  // needs an entry in each. Only the compiler's C form accepts both the blanks after the hash and
  // the brackets.
  const char* const names[] = {nullptr, nullptr, "x.h", nullptr};
  for (int i = 0; i < MATCHER_COUNT; i++) {
    std::string buffer = line;
    const char* name = MatchInclude(matchers[i], &buffer[0]);
    if (names[i] == nullptr) {
      EXPECT_EQ(name, nullptr) << i;
    } else {
      ASSERT_NE(name, nullptr) << i;
      EXPECT_TRUE(IsAngleName(name)) << i;
      // Skips the one-character angle mark to compare the bare name.
      EXPECT_STREQ(name + 1, names[i]) << i;
    }
  }
  std::string buffer = "include 'x.inc'";
  EXPECT_STREQ(MatchInclude(MATCH_ASM, &buffer[0]), "'x.inc'");
  // Filled afresh, as the matcher before had the buffer to write in; the same line now loses its
  // quotes.
  buffer = "include 'x.inc'";
  EXPECT_STREQ(MatchInclude(MATCH_ASM_COMPILER, &buffer[0]), "x.inc");
  EXPECT_EQ(CompilerMatcher(MATCH_C), MATCH_C_COMPILER);
  EXPECT_EQ(CompilerMatcher(MATCH_ASM), MATCH_ASM_COMPILER);
}

}  // namespace
