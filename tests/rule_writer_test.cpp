/*
 * Checks byte for byte the dependency rule that WriteDependencyRule makes from a source path, its
 * source kind and the names in the file list. A table of rows drives one parameterised test over
 * tab sizes, line widths and odd names; the sequence tests after it write several rules in a row,
 * or very long ones. List, settings and the fake platform's output are global, so each test resets
 * the state, calls InitFileSlots before adding names and frees the list at its end. Output
 * accumulates from call to call within a test.
 */
#include "walk/rule_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/source_kinds.h"
#include "fake_platform.h"
#include "program_state.h"
#include "walk/file_slots.h"

namespace {

// One case: settings, source path and listed names, with the exact bytes expected, final newline
// included. Names within a row must differ, because the list holds a name once and the test
// compares its count with the row's.
struct Row {
  const char* what;
  std::uint16_t tab;
  // A name stays on the line while column + length + 1 is below the width less 2. Widths 0 and 1
  // give one unbroken line; width 2 puts each name on a line of its own.
  std::uint16_t width;
  const char* path;
  std::vector<std::string> names;
  std::string rule;
};

// GoogleTest finds this by argument-dependent lookup and prints the description of a failing row
// instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

std::string Tabs(int n) { return std::string(n, '\t'); }

// Puts a blank before each name, as the rule does on an unbroken line, so the text can directly
// follow the source path.
std::string Names(int first, int last) {
  std::string text;
  for (int i = first; i <= last; i++) {
    char name[8];
    std::snprintf(name, sizeof name, " f%02d.h", i);
    text += name;
  }
  return text;
}

// The same names as Names gives, without the blank, in the form the list takes them.
std::vector<std::string> NameList(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "f%02d.h", i);
    names.push_back(name);
  }
  return names;
}

// Must stand before Rows, which copies these strings: objects at namespace scope in one file are
// initialised in the order they are defined.
const std::string X50(50, 'x');
// With width 80, foo.c ends at column 16 + 5 = 21. 55 characters and a blank reach 77, below 78,
// and stay; 56 reach 78 and wrap.
const std::string N55(55, 'n');
const std::string N56(56, 'n');

// The expected texts fit a dependency column of tab size + 13, cut to 16 bits and rounded down to
// a multiple of the tab size: 4 gives 16, 1 gives 14, 13 gives 26, 65523 gives 0. Tabs lead from
// the colon to that column: "foo.obj:" ends at 8 and needs two tabs of 4, while a colon at or past
// the column gets none. After a wrap the count includes a blank that is not written, so
// scanner_tables.h leaves 33, not 32, and io.h reaches 38 and wraps.
const Row Rows[] = {
    {"defaults",
     4,
     80,
     "foo.c",
     {"foo.h", "bar.h"},
     "foo.obj:\t\tfoo.c foo.h bar.h\n"},
    {"wrapping at 40",
     4,
     40,
     "main.c",
     {"config.h", "strings.h", "memory.h", "platform.h", "version.h"},
     "main.obj:\t\tmain.c config.h \\\n"
     "\t\t\t\tstrings.h memory.h \\\n"
     "\t\t\t\tplatform.h version.h\n"},
    {"tab size 8",
     8,
     80,
     "foo.c",
     {"foo.h", "bar.h"},
     "foo.obj:\tfoo.c foo.h bar.h\n"},
    {"tab size 8 wrapping",
     8,
     40,
     "main.c",
     {"config.h", "strings.h", "memory.h", "platform.h", "version.h"},
     "main.obj:\tmain.c config.h \\\n"
     "\t\tstrings.h memory.h \\\n"
     "\t\tplatform.h version.h\n"},
    {"target past the dependency column",
     4,
     80,
     "verylongname.cpp",
     {"verylongname.h"},
     "verylongname.obj:verylongname.cpp verylongname.h\n"},
    {"colon exactly at the dependency column",
     4,
     80,
     "abcdefghijk.c",
     {"x.h"},
     "abcdefghijk.obj:abcdefghijk.c x.h\n"},
    {"empty list", 4, 80, "foo.c", {}, "foo.obj:\t\tfoo.c\n"},
    // a.c ends at column 19 and a name must end below column 38: the last
    // name ends one short of it, then exactly at it.
    {"the last name one short of the width",
     4,
     40,
     "a.c",
     {"n1234567", "m1234567"},
     "a.obj:\t\t\ta.c n1234567 m1234567\n"},
    {"the last name exactly at the width",
     4,
     40,
     "a.c",
     {"n1234567", "m12345678"},
     "a.obj:\t\t\ta.c n1234567 \\\n"
     "\t\t\t\tm12345678\n"},
    {"count one ahead after a wrap",
     4,
     40,
     "main.c",
     {"scanner_tables.h", "io.h", "util.h"},
     "main.obj:\t\tmain.c \\\n"
     "\t\t\t\tscanner_tables.h \\\n"
     "\t\t\t\tio.h util.h\n"},
    {"first name on a continuation line",
     4,
     40,
     "communications_layer.cpp",
     {"protocol.h"},
     "communications_layer.obj:communications_layer.cpp \\\n"
     "\t\t\t\tprotocol.h\n"},
    {"name wider than the line",
     4,
     40,
     "a.c",
     {"a.h", X50, "b.h"},
     "a.obj:\t\t\ta.c a.h \\\n\t\t\t\t" + X50 + " \\\n\t\t\t\tb.h\n"},
    {"line width 2",
     4,
     2,
     "a.c",
     {"a.h", "b.h", "c.h"},
     "a.obj:\t\t\ta.c \\\n\t\t\t\ta.h \\\n\t\t\t\tb.h \\\n\t\t\t\tc.h\n"},
    {"line width 3",
     4,
     3,
     "a.c",
     {"a.h", "b.h", "c.h"},
     "a.obj:\t\t\ta.c \\\n\t\t\t\ta.h \\\n\t\t\t\tb.h \\\n\t\t\t\tc.h\n"},
    {"line width 0 never wraps", 4, 0, "a.c", NameList(1, 20),
     "a.obj:\t\t\ta.c" + Names(1, 20) + "\n"},
    {"line width 1 never wraps", 4, 1, "a.c", NameList(1, 20),
     "a.obj:\t\t\ta.c" + Names(1, 20) + "\n"},
    {"threshold: 55 characters stay",
     4,
     80,
     "foo.c",
     {N55, "z.h"},
     "foo.obj:\t\tfoo.c " + N55 + " \\\n\t\t\t\tz.h\n"},
    {"threshold: 56 characters wrap",
     4,
     80,
     "foo.c",
     {N56, "z.h"},
     "foo.obj:\t\tfoo.c \\\n\t\t\t\t" + N56 + " z.h\n"},
    {"resource script",
     4,
     80,
     "app.rc",
     {"resource.h"},
     "app.res:\t\tapp.rc resource.h\n"},
    {"upper case",
     4,
     80,
     "MAIN.CPP",
     {"MAIN.H"},
     "MAIN.OBJ:\t\tMAIN.CPP MAIN.H\n"},
    {"assembler",
     4,
     80,
     "boot.asm",
     {"macros.inc"},
     "boot.obj:\t\tboot.asm macros.inc\n"},
    {"directory part",
     4,
     80,
     "src\\main.c",
     {"main.h"},
     "src\\main.obj:\tsrc\\main.c main.h\n"},
    {"tab size 1",
     1,
     80,
     "foo.c",
     {"foo.h"},
     "foo.obj:" + Tabs(6) + "foo.c foo.h\n"},
    {"tab size 13", 13, 80, "a.c", {"a.h"}, "a.obj:\t\ta.c a.h\n"},
    // The count passes the threshold at once: every name wraps, behind one
    // tab.
    {"tab size 65522",
     65522,
     80,
     "foo.c",
     {"foo.h"},
     "foo.obj:\tfoo.c \\\n\tfoo.h\n"},
    {"tab size 65523 wraps the dependency column to 0",
     65523,
     80,
     "foo.c",
     {"foo.h", "bar.h"},
     "foo.obj:foo.c foo.h bar.h\n"},
    {"tab size 65530",
     65530,
     80,
     "foo.c",
     {"foo.h", "bar.h"},
     "foo.obj:foo.c foo.h bar.h\n"},
    {"tab size 65530, line width 2",
     65530,
     2,
     "foo.c",
     {"foo.h", "bar.h"},
     "foo.obj:foo.c \\\nfoo.h \\\nbar.h\n"},
    {"tab size 65535",
     65535,
     2,
     "foo.c",
     {"foo.h"},
     "foo.obj:foo.c \\\nfoo.h\n"},
    {"names exactly as collected",
     4,
     80,
     "foo.asm",
     {"my file.h", "\"a.inc\""},
     "foo.obj:\t\tfoo.asm my file.h \"a.inc\"\n"},
    {"an empty name adds its blank",
     4,
     80,
     "foo.c",
     {"", "a.h"},
     "foo.obj:\t\tfoo.c  a.h\n"},
    {"an empty name last",
     4,
     80,
     "foo.c",
     {"a.h", ""},
     "foo.obj:\t\tfoo.c a.h \n"},
};

class RuleWriter : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    ResetProgramState();
    // A fatal failure here makes GoogleTest skip the test body, so no name is added to a list that
    // was not set up.
    ASSERT_EQ(InitFileSlots(), 1);
  }
  void TearDown() override {
    FreeFileSlots();
    // Keeps the tab size and width of one row from reaching the tests that run after it.
    ResetSettings();
  }
};

TEST_P(RuleWriter, WritesTheRule) {
  const Row& row = GetParam();
  for (const std::string& name : row.names) AddFileSlot(name.c_str());
  SetTabSize(row.tab);
  SetLineWidth(row.width);
  // Taken after the names are added, so that growth of the list does not count: writing a rule
  // must itself allocate nothing.
  long allocations = fake::AllocationCount();
  WriteDependencyRule(row.path, FindSourceKind(row.path));
  EXPECT_EQ(fake::Output(), row.rule);
  EXPECT_EQ(fake::AllocationCount(), allocations);
  // Writing leaves the list as it was, so the caller still has its names afterwards.
  EXPECT_EQ(SlotCount, row.names.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, RuleWriter, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // and names must be unique. "tab size 8" becomes tab_size_8, so two
                           // descriptions must not differ in punctuation alone.
                           std::string name;
                           for (const char* p = info.param.what; *p; p++)
                             name +=
                                 std::isalnum(static_cast<unsigned char>(*p))
                                     ? *p
                                     : '_';
                           return name;
                         });

TEST(RuleWriterSequence, RulesFollowEachOtherLineByLine) {
  ResetProgramState();
  ASSERT_EQ(InitFileSlots(), 1);
  WriteDependencyRule("a.c", FindSourceKind("a.c"));
  AddFileSlot("b.h");
  // Takes effect for the next rule only; the one already written stays as it is.
  SetLineWidth(2);
  WriteDependencyRule("b.c", FindSourceKind("b.c"));
  SetLineWidth(80);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c\n"
            "b.obj:\t\t\tb.c \\\n\t\t\t\tb.h\n");
  FreeFileSlots();
}

// Rules far longer than any piece the writer hands to the output at once.
TEST(RuleWriterSequence, LongRulesArriveWhole) {
  ResetProgramState();
  ASSERT_EQ(InitFileSlots(), 1);
  std::string oneLine = "a.obj:\t\t\ta.c", wrapped = oneLine;
  for (int i = 0; i < 200; i++) {
    // The number in front keeps the names distinct, so all 200 are held. With 251 to 253 bytes
    // each they make a rule of about 50 KB.
    std::string name = std::to_string(i) + std::string(250, 'n');
    ASSERT_EQ(AddFileSlot(name.c_str()), 1);
    oneLine += " " + name;
    wrapped += " \\\n\t\t\t\t" + name;
  }
  SetLineWidth(0);
  WriteDependencyRule("a.c", FindSourceKind("a.c"));
  EXPECT_EQ(fake::Output(), oneLine + "\n");
  SetLineWidth(2);
  WriteDependencyRule("a.c", FindSourceKind("a.c"));
  // The second rule is added behind the first, so both are expected here.
  EXPECT_EQ(fake::Output(), oneLine + "\n" + wrapped + "\n");
  FreeFileSlots();
  ResetSettings();
}

// Rules of every length about the size of the pieces the writer composes
// (16 KiB): each arrives whole, on one line.
TEST(RuleWriterSequence, RulesOfEveryLengthNearAPieceArriveWhole) {
  ResetProgramState();
  ASSERT_EQ(InitFileSlots(), 1);
  SetLineWidth(0);
  std::string expected;
  // The 12 bytes up to a.c and the newline come on top of total, so the rules run from 16357 to
  // 16405 bytes and pass 16384 on the way.
  for (std::size_t total = 16 * 1024 - 40; total <= 16 * 1024 + 8; total++) {
    ClearFileSlots();
    std::string rule = "a.obj:\t\t\ta.c";
    std::size_t names = 0;
    // Each round takes a name and its blank from left until exactly 0 remains. A total of 16344
    // gives 161 names of 100 bytes, then 83 bytes are left for one name of 82. The last name has
    // at least 19 bytes, so its number always fits and the subtraction below cannot go under zero.
    for (std::size_t left = total; left > 0; names++) {
      // Names of 100 bytes and a blank, then one of what is left.
      std::size_t length = left >= 101 + 20 ? 100 : left - 1;
      std::string name = std::to_string(names) + "_";
      name += std::string(length - name.size(), 'n');
      ASSERT_EQ(AddFileSlot(name.c_str()), 1);
      rule += " " + name;
      left -= length + 1;
    }
    WriteDependencyRule("a.c", FindSourceKind("a.c"));
    expected += rule + "\n";
  }
  EXPECT_EQ(fake::Output(), expected);
  FreeFileSlots();
  ResetSettings();
}

// Names of every length from 1 to 40 bytes in rules longer than a piece,
// put behind a first name of each length from 41 to 81 so that the piece
// ends on every byte of a name and between them: with no width each rule
// is one line; with a width of 40 each name either follows the one before
// or starts a continuation line, as its length decides.
TEST(RuleWriterSequence, NamesOfEveryLengthArriveWhole) {
  ResetProgramState();
  ASSERT_EQ(InitFileSlots(), 1);
  int lastFitting = 0;  // names that would end just where the line may not
  // The later names are the same in every round, so each extra byte in the first name moves all of
  // them on by one.
  for (std::size_t first = 41; first <= 81; first++) {
    ClearFileSlots();
    std::string rule = "a.obj:\t\t\ta.c", wrapped = rule;
    std::uint16_t column = 16 + 3;  // the dependency column, then "a.c"
    std::set<std::string> held;
    for (std::size_t i = 0; i <= 800; i++) {
      // 7 and 40 share no factor, so each full block of 40 indexes gives every length from 1 to 40
      // once; i / 40 shifts the order from block to block.
      const std::size_t length = i == 0 ? first : 1 + (i * 7 + i / 40) % 40;
      std::string name = std::to_string(i) + "-";
      while (name.size() < length)
        name += static_cast<char>('a' + (i + name.size() * 5) % 26);
      // Cuts short names even within their number: 114 and 131 both get length 1 and become "1".
      // Such a repeat is accepted by AddFileSlot but adds nothing to the rule.
      name.resize(length);
      ASSERT_EQ(AddFileSlot(name.c_str()), 1);
      if (!held.insert(name).second) continue;  // held once
      rule += " " + name;
      if (column + length + 1 == 40 - 2) lastFitting++;
      // Models the wrapping on its own. A first name of 41 gives 19 + 42 = 61 and wraps, leaving
      // 16 + 42 = 58; the next, of 8, wraps too and leaves 25.
      if (column + length + 1 < 40 - 2) {
        wrapped += " " + name;
        column = static_cast<std::uint16_t>(column + length + 1);
      } else {
        wrapped += " \\\n\t\t\t\t" + name;
        column = static_cast<std::uint16_t>(16 + length + 1);
      }
    }
    // A shorter rule would not reach the end of a piece, and the round would prove nothing.
    ASSERT_GT(rule.size(), 16u * 1024);
    // Earlier rounds are still in the output, so only what follows this offset is compared.
    const std::size_t before = fake::Output().size();
    SetLineWidth(0);
    WriteDependencyRule("a.c", FindSourceKind("a.c"));
    SetLineWidth(40);
    WriteDependencyRule("a.c", FindSourceKind("a.c"));
    const std::string written = fake::Output().substr(before);
    const std::string expected = rule + "\n" + wrapped + "\n";
    // The rules are long: say where they part rather than show them whole.
    const std::size_t apart = std::mismatch(written.begin(), written.end(),
                                            expected.begin(), expected.end())
                                  .first -
                              written.begin();
    ASSERT_EQ(written.size(), expected.size()) << "first name " << first;
    ASSERT_EQ(apart, written.size())
        << "first name " << first << ": written \""
        << written.substr(apart > 20 ? apart - 20 : 0, 40) << "\", expected \""
        << expected.substr(apart > 20 ? apart - 20 : 0, 40) << "\"";
  }
  // Makes sure the exact limit, where a name must wrap, did occur.
  EXPECT_GT(lastFitting, 0);
  FreeFileSlots();
  ResetSettings();
}

}  // namespace
