// The command line: options, response files, source names and the exit
// status.
#include <string>
#include <vector>

#include "runner.h"

using namespace std::string_literals;

namespace {

using e2e::Case;
using e2e::File;

// Expected on standard error, not standard output, together with status 1. It has to stay above
// Cases: namespace-scope objects of one file are initialised in the order of their definitions,
// and the first row copies this string while the table is built.
const std::string USAGE =
    "Usage:\tincsift [options] files...\n"
    "\tOptions:\t-tN\tN char tab stops\n"
    "\t\t\t-lN\tOutput line width of N chars\n"
    "\t\t\t@file\tTake arguments from file\n";

// A C source that includes x.h and y.h, both present and empty.
const std::vector<File> XY = {
    {"a.c", "#include \"x.h\"\n#include \"y.h\"\n"}, {"x.h", ""}, {"y.h", ""}};
// What XY gives when the width leaves room for all three names, or is 0. The three tabs come from
// default stops of 4: "a.obj:" is 6 characters, so they lead to columns 8, 12 and 16. With -t8 two
// tabs reach the same column, which is why rows with that option spell their output out.
const std::string XY_ONE_LINE = "a.obj:\t\t\ta.c x.h y.h\n";
// What XY gives at a width of 2, too narrow for two names on a line, so each header gets its own
// line, indented by four tabs of 4 to column 16. Rows use it to show that an odd value came out as
// 2: 65538 - 65536, -65534 + 65536, and 100000000000000000002, whose first part, 10 to the power
// 20, is a multiple of 65536.
const std::string XY_WRAPPED =
    "a.obj:\t\t\ta.c \\\n\t\t\t\tx.h \\\n\t\t\t\ty.h\n";

// Makes files without content, in the order given. A source made this way includes nothing, so its
// rule names the source alone and the row can look at argument handling only.
std::vector<File> Empty(std::vector<std::string> names) {
  std::vector<File> files;
  for (auto& name : names) files.push_back({name, ""});
  return files;
}

// Response files r1.rsp to rN.rsp, each naming the next; the last names a.c.
std::vector<File> Chain(int n) {
  // The source is there for any n, so a failing chain can't be put down to a missing a.c.
  std::vector<File> files = {{"a.c", ""}};
  for (int i = 1; i <= n; i++) {
    // For n = 2, r1.rsp holds "@r2.rsp" and r2.rsp holds "a.c". With n = 65 the file r65.rsp does
    // exist, so the "Can't open" that its row expects comes from the limit on nesting, which lets
    // 64 response files be open inside each other and refuses the next.
    std::string next = i < n ? "@r" + std::to_string(i + 1) + ".rsp" : "a.c";
    files.push_back({"r" + std::to_string(i) + ".rsp", next + "\n"});
  }
  return files;
}

// A row gives its name, files, arguments, standard output, standard error and exit status. In this
// table a row with a message expects status 1 and one without expects 0. Arguments are handled one
// by one, so rules finished before a failure stay in the expected output: "a.c", "bad.txt", "b.c"
// gives the rule for a.c, then the message, and nothing for b.c. Numbers are reduced modulo 65536
// before they are judged, so 65536 counts as 0: a valid width that turns wrapping off, but a
// refused tab size. Messages quote the value as typed, not as reduced.
const Case Cases[] = {
    {"no argument", {}, {}, "", USAGE, 1},
    {"an option affects only later sources",
     Empty({"a.c", "b.c"}),
     {"a.c", "-t8", "b.c"},
     "a.obj:\t\t\ta.c\nb.obj:\t\tb.c\n",
     "",
     0},
    {"upper-case option letters",
     XY,
     {"-T8", "-L2", "a.c"},
     "a.obj:\t\ta.c \\\n\t\tx.h \\\n\t\ty.h\n",
     "",
     0},
    {"tab size without a value",
     Empty({"a.c"}),
     {"-t", "a.c"},
     "",
     "Invalid tab size: ''\n",
     1},
    {"line width and value as two arguments",
     Empty({"a.c"}),
     {"-l", "80", "a.c"},
     "",
     "Invalid line width: ''\n",
     1},
    {"white space before the value in one argument",
     XY,
     {"-l2", "-l \t80", "a.c"},
     XY_ONE_LINE,
     "",
     0},
    {"digits then anything", XY, {"-l2x", "a.c"}, XY_WRAPPED, "", 0},
    {"plus sign", XY, {"-l2", "-l+80", "a.c"}, XY_ONE_LINE, "", 0},
    {"minus one is 65535", XY, {"-l-1", "a.c"}, XY_ONE_LINE, "", 0},
    {"values wrap modulo 65536", XY, {"-l65538", "a.c"}, XY_WRAPPED, "", 0},
    {"negative values wrap", XY, {"-l-65534", "a.c"}, XY_WRAPPED, "", 0},
    {"huge values wrap, never saturate",
     XY,
     {"-l100000000000000000002", "a.c"},
     XY_WRAPPED,
     "",
     0},
    {"line width 65536 is 0 and never wraps",
     XY,
     {"-l65536", "a.c"},
     XY_ONE_LINE,
     "",
     0},
    {"a value that is no number",
     Empty({"a.c"}),
     {"-lx", "a.c"},
     "",
     "Invalid line width: 'x'\n",
     1},
    {"a blank between sign and digits",
     Empty({"a.c"}),
     {"-l- 1"},
     "",
     "Invalid line width: '- 1'\n",
     1},
    {"a lone sign", Empty({"a.c"}), {"-t+"}, "", "Invalid tab size: '+'\n", 1},
    {"tab size 0 is refused",
     Empty({"a.c"}),
     {"-t0", "a.c"},
     "",
     "Invalid tab size: '0'\n",
     1},
    {"tab size 65536 is refused",
     Empty({"a.c"}),
     {"-T65536"},
     "",
     "Invalid tab size: '65536'\n",
     1},
    {"tab size blank 0 is refused",
     Empty({"a.c"}),
     {"-t 0"},
     "",
     "Invalid tab size: ' 0'\n",
     1},
    {"a lone minus", {}, {"-"}, "", "Unknown option: '-'\n", 1},
    {"an option-like source name",
     Empty({"-x.c"}),
     {"-x.c"},
     "",
     "Unknown option: '-x.c'\n",
     1},
    {"unrecognised extension",
     {},
     {"notes.txt"},
     "",
     "'notes.txt' does not have a recognized extension\n",
     1},
    {"a name no longer than its extension",
     {},
     {".c"},
     "",
     "'.c' does not have a recognized extension\n",
     1},
    {"extension case must match a row",
     {},
     {"Main.Cpp"},
     "",
     "'Main.Cpp' does not have a recognized extension\n",
     1},
    {"upper-case extension",
     Empty({"MAIN.CPP"}),
     {"MAIN.CPP"},
     "MAIN.OBJ:\t\tMAIN.CPP\n",
     "",
     0},
    {"leading blanks are not quoted",
     {},
     {"  \tnotes.txt"},
     "",
     "'notes.txt' does not have a recognized extension\n",
     1},
    {"command-line arguments are not cut at a line end",
     {},
     {"a.c\n"},
     "",
     "'a.c\n' does not have a recognized extension\n",
     1},
    {"leading blanks before a source",
     Empty({"a.c"}),
     {" a.c"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"response file order and nesting",
     {{"list.rsp", "-t8\na.c\n@more.rsp\nb.c\n"},
      {"more.rsp", "c.c\r\n-l2\r\n"},
      {"a.c", ""},
      {"b.c", "#include \"x.h\"\n"},
      {"c.c", ""},
      {"d.c", "#include \"x.h\"\n"},
      {"x.h", ""}},
     {"@list.rsp", "d.c"},
     "a.obj:\t\ta.c\nc.obj:\t\tc.c\nb.obj:\t\tb.c \\\n\t\tx.h\n"
     "d.obj:\t\td.c \\\n\t\tx.h\n",
     "",
     0},
    {"a response-file line with inner blanks is one name",
     {{"list.rsp", "a.c b.c\n"}, {"a.c", ""}, {"b.c", ""}},
     {"@list.rsp"},
     "",
     "incsift: Can't open 'a.c b.c'\n",
     1},
    {"a trailing blank belongs to the name",
     {{"list.rsp", "a.c \n"}},
     {"@list.rsp"},
     "",
     "'a.c ' does not have a recognized extension\n",
     1},
    {"leading blanks of a response-file line are skipped",
     {{"list.rsp", " \t a.c\n"}, {"a.c", ""}},
     {"@list.rsp"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"an empty response-file line fails",
     {{"list.rsp", "a.c\n\nb.c\n"}, {"a.c", ""}, {"b.c", ""}},
     {"@list.rsp"},
     "a.obj:\t\t\ta.c\n",
     "'' does not have a recognized extension\n",
     1},
    {"a line of blanks fails",
     {{"list.rsp", "  \t\n"}},
     {"@list.rsp"},
     "",
     "'' does not have a recognized extension\n",
     1},
    {"quotes and wildcards in a response file are ordinary",
     {{"list.rsp", "\"a.c\"\n"}},
     {"@list.rsp"},
     "",
     "'\"a.c\"' does not have a recognized extension\n",
     1},
    {"missing response file",
     {},
     {"@missing.rsp", "a.c"},
     "",
     "incsift: Can't open 'missing.rsp'\n",
     1},
    {"a lone at sign", {}, {"@"}, "", "incsift: Can't open ''\n", 1},
    {"blanks behind the at sign belong to the name",
     {{" r.rsp", "a.c\n"}, {"a.c", ""}},
     {"@ r.rsp"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"a directory is no response file",
     {{"dir", "", e2e::DIRECTORY}},
     {"@dir"},
     "",
     "incsift: Can't open 'dir'\n",
     1},
    {"names in a response file are taken from the current directory",
     {{"sub/list.rsp", "a.c\n"}, {"a.c", ""}},
     {"@sub/list.rsp"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"response file with CR LF and Ctrl-Z",
     {{"list.rsp",
       "a.c\r\nb.c\r\n\x1a"
       "c.c\r\n"},
      {"a.c", ""},
      {"b.c", ""}},
     {"@list.rsp"},
     "a.obj:\t\t\ta.c\nb.obj:\t\t\tb.c\n",
     "",
     0},
    {"a response-file line that is too long",
     {{"list.rsp", "a.c\nb.c\n" + std::string(255, 'x') + "\nc.c\n"},
      {"a.c", ""},
      {"b.c", ""},
      {"c.c", ""}},
     {"@list.rsp"},
     "a.obj:\t\t\ta.c\nb.obj:\t\t\tb.c\n",
     "incsift: 'list.rsp' line 3 too long\n",
     1},
    {"a failing line ends the enclosing response files too",
     {{"outer.rsp", "@inner.rsp\nb.c\n"},
      {"inner.rsp", "bad.txt\na.c\n"},
      {"a.c", ""},
      {"b.c", ""}},
     {"@outer.rsp", "a.c"},
     "",
     "'bad.txt' does not have a recognized extension\n",
     1},
    {"a failing argument stops the run",
     Empty({"a.c", "b.c"}),
     {"a.c", "bad.txt", "b.c"},
     "a.obj:\t\t\ta.c\n",
     "'bad.txt' does not have a recognized extension\n",
     1},
    {"an unmatched pattern is a name like any other",
     {},
     {"*.c"},
     "",
     "incsift: Can't open '*.c'\n",
     1},
    {"64 nested response files",
     Chain(64),
     {"@r1.rsp"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"65 nested response files",
     Chain(65),
     {"@r1.rsp"},
     "",
     "incsift: Can't open 'r65.rsp'\n",
     1},
    {"a response file naming itself",
     {{"self.rsp", "@self.rsp\n"}},
     {"@self.rsp"},
     "",
     "incsift: Can't open 'self.rsp'\n",
     1},
};

E2E_TABLE(Arguments, Cases);

// The rule for XY is produced without trouble, so the lost output is the only thing that can turn
// the status into 1. Two targets are tried because a full device and a closed stream refuse the
// data in different ways, yet must end in the same message.
TEST(StandardOutput, AFailedWriteIsReported) {
  SKIP_UNLESS_POSIX();
  for (e2e::OutputTarget target : {e2e::DEV_FULL, e2e::CLOSED}) {
    e2e::Result result = e2e::Run(e2e::Binary(), XY, {"a.c"}, target);
    // Standard error has to hold this one line and no more, for each target.
    EXPECT_EQ(result.err, "incsift: Can't write standard output\n");
    EXPECT_EQ(result.status, 1);
  }
}

// Without arguments the program writes only the usage text, and that to standard error, so a full
// device behind standard output must go unnoticed. The status is 1 here in any case, because of
// the missing arguments. What tells the two situations apart is the exact comparison with USAGE,
// which leaves no room for a write error after it.
TEST(StandardOutput, NothingWrittenIsNoFailure) {
  SKIP_UNLESS_POSIX();
  e2e::Result result = e2e::Run(e2e::Binary(), {}, {}, e2e::DEV_FULL);
  EXPECT_EQ(result.err, USAGE);
  EXPECT_EQ(result.status, 1);
}

}  // namespace
