#include "text/matchers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MatchCase {
  std::string line;
  const char* name;  // null: no directive
};

void ExpectMatches(char* (*match)(char*), const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    std::string buffer = c.line;
    const char* name = match(&buffer[0]);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.line;
    } else {
      ASSERT_NE(name, nullptr) << c.line;
      EXPECT_STREQ(name, c.name) << c.line;
    }
  }
}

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

}  // namespace
