// The Windows start-up: the raw command line split and its patterns
// expanded, run through the launcher so that the line reaches the program
// exactly as written. Runs only against the Windows build.
#include <string>
#include <vector>

#include "runner.h"

namespace {

// A row holds a raw command line where e2e::Case holds an argument vector, because the splitting
// itself is under test. It therefore can't go through E2E_TABLE and Check, and the code below does
// their work for this type.
struct StartUpCase {
  std::string name;
  std::vector<e2e::File> files;
  std::string commandLine;  // behind "incsift.exe "
  std::string out;
  std::string err;
  int status;
};

// gtest finds this through the namespace of StartUpCase, so it must stay beside the type. Without
// it a failure would show the row as raw bytes.
void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }

// Backslashes are halved twice, first by C++ and then by the start-up. In the three-backslash row
// the program gets x\\\"y.c: the first two give one backslash and the third keeps the quote, so
// the name is x\"y.c. Byte order puts B.c before a.c, as 'B' is 0x42 and 'a' 0x61.
const StartUpCase Cases[] = {
    {"a quoted stretch keeps its blanks",
     {{"my file.c", ""}},
     "\"my file.c\"",
     "my file.obj:\tmy file.c\n",
     "",
     0},
    {"two backslashes before a quote give one",
     {{"a/b c.c", ""}},
     "a\\\\\"b c\".c",
     "a\\b c.obj:\t\ta\\b c.c\n",
     "",
     0},
    {"three backslashes before a quote give one and the quote",
     {},
     "x\\\\\\\"y.c",
     "",
     "incsift: Can't open 'x\\\"y.c'\n",
     1},
    {"backslashes before other characters stay",
     {},
     "a\\\\b.txt",
     "",
     "'a\\\\b.txt' does not have a recognized extension\n",
     1},
    {"two quotes alone give an empty argument",
     {{"a.c", ""}},
     "a.c \"\" a.c",
     "a.obj:\t\t\ta.c\n",
     "'' does not have a recognized extension\n",
     1},
    {"an open quote runs to the end",
     {{"a b.c", ""}},
     "\"a b.c",
     "a b.obj:\t\ta b.c\n",
     "",
     0},
    {"a carriage return ends the command line",
     {{"a.c", ""}},
     "a.c\rmissing.c",
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"a pattern becomes its names in byte order",
     {{"b.c", ""}, {"a.c", ""}, {"B.c", ""}, {"x.h", ""}},
     "-t8 *.c",
     "B.obj:\t\tB.c\na.obj:\t\ta.c\nb.obj:\t\tb.c\n",
     "",
     0},
    {"a pattern with a directory part",
     {{"src/z.c", ""}, {"src/y.c", ""}},
     "src\\*.c src/z*",
     "src\\y.obj:\t\tsrc\\y.c\nsrc\\z.obj:\t\tsrc\\z.c\n"
     "src/z.obj:\t\tsrc/z.c\n",
     "",
     0},
    {"hidden and system entries are left out",
     {{"v.c", ""},
      {"h.c", "", e2e::REGULAR, e2e::HIDDEN},
      {"s.c", "", e2e::REGULAR, e2e::SYSTEM}},
     "*.c",
     "v.obj:\t\t\tv.c\n",
     "",
     0},
    {"subdirectories match too",
     {{"a.c", ""}, {"d.c", "", e2e::DIRECTORY}},
     "*.c",
     "a.obj:\t\t\ta.c\n",
     "incsift: Can't open 'd.c'\n",
     1},
    {"a pattern that matches nothing stays as it is",
     {{"a.c", ""}},
     "*.cpp",
     "",
     "incsift: Can't open '*.cpp'\n",
     1},
    {"dot and dot-dot never match",
     {},
     "..*",
     "",
     "'..*' does not have a recognized extension\n",
     1},
    {"a quoted pattern is not expanded",
     {{"a.c", ""}},
     "\"*.c\"",
     "",
     "incsift: Can't open '*.c'\n",
     1},
    {"a drive letter before the pattern",
     {{"a.c", ""}},
     "Z:*.c",
     "Z:a.obj:\t\tZ:a.c\n",
     "",
     0},
    {"a colon elsewhere leaves the pattern alone",
     {{"a.c", ""}},
     "ab:*.c",
     "",
     "incsift: Can't open 'ab:*.c'\n",
     1},
};

class StartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, Run) {
  // This comes before RunRaw, which builds the launcher's path from INCSIFT_WINDOWS_BUILD and
  // needs it set.
  if (!e2e::OnWindows())
    GTEST_SKIP() << "a Windows start-up row: it runs against incsift.exe "
                    "under Wine, as wine.*, with -DINCSIFT_WINDOWS_BUILD";
  const StartUpCase& c = GetParam();
  // The program's name leads the line, as on a real one. RunRaw passes the line in an environment
  // variable, not as arguments, so nothing splits or quotes it on the way.
  e2e::Result result = e2e::RunRaw(c.files, "incsift.exe " + c.commandLine);
  // Only the expected text gets CR LF line ends from AsWritten; the program's output is compared
  // as it came. Visible on both sides makes a missing CR readable.
  EXPECT_EQ(e2e::Visible(result.out), e2e::Visible(e2e::AsWritten(c.out)));
  EXPECT_EQ(e2e::Visible(result.err), e2e::Visible(e2e::AsWritten(c.err)));
  EXPECT_EQ(result.status, c.status);
}

// CaseName takes only e2e::Case, so the same mapping is repeated here: "dot-dot" becomes dot_dot.
INSTANTIATE_TEST_SUITE_P(Rows, StartUp, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<StartUpCase>& info) {
                           std::string name;
                           // The cast below keeps a negative char from reaching isalnum, which is
                           // undefined for it.
                           for (char ch : info.param.name)
                             name +=
                                 std::isalnum(static_cast<unsigned char>(ch))
                                     ? ch
                                     : '_';
                           return name;
                         });

}  // namespace
