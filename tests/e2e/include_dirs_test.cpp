// --include-dir: include names that cannot be opened as written, searched
// in the directories of the list in order.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// The start of the warning for an include; each expectation adds the name and "'\n". It differs
// from "incsift: Can't open '", which is for sources and response files and ends the run with
// status 1: after this warning the run goes on, the name stays in the rule and the status is 0.
// The tables below copy it when they are initialized, so it stays above them.
const std::string NOT_OPENED = "incsift: Warning: can't open '";

// x.h stands beside the source and in both directories, y.h in both, z.h
// in the second only.
const std::vector<File> TWO_DIRS = {
    {"a.c", "#include \"x.h\"\n#include \"y.h\"\n#include \"z.h\"\n"},
    {"x.h", ""},
    {"inc1/x.h", ""},
    {"inc1/y.h", ""},
    {"inc2/x.h", ""},
    {"inc2/y.h", ""},
    {"inc2/z.h", ""}};

// A failed search must not be remembered once the options change. With inc1 alone z.h is warned
// about; after inc2 is added the same a.c gives inc2/z.h, and --dos-names added between two
// sources has the same effect. Lists append and never replace: inc2 followed later by inc1 still
// takes y.h from inc2. The rows ending in true depend on letter case, or on backslashes and colons
// in file names, which Windows treats differently.
const Case Cases[] = {
    {"as written first, then each directory in turn",
     TWO_DIRS,
     {"--include-dir=inc1;inc2", "a.c"},
     "a.obj:\t\t\ta.c x.h inc1/y.h inc2/z.h\n",
     "",
     0},
    {"the directories in the other order",
     TWO_DIRS,
     {"--include-dir=inc2;inc1", "a.c"},
     "a.obj:\t\t\ta.c x.h inc2/y.h inc2/z.h\n",
     "",
     0},
    {"repeated, with empty entries, each appending",
     TWO_DIRS,
     {"--include-dir=;;inc1;", "--include-dir=", "--include-dir=inc2;inc1",
      "a.c"},
     "a.obj:\t\t\ta.c x.h inc1/y.h inc2/z.h\n",
     "",
     0},
    {"in force only for the sources after it",
     TWO_DIRS,
     {"a.c", "--include-dir=inc2", "a.c", "--include-dir=inc1", "a.c"},
     "a.obj:\t\t\ta.c x.h y.h z.h\na.obj:\t\t\ta.c x.h inc2/y.h inc2/z.h\n"
     "a.obj:\t\t\ta.c x.h inc2/y.h inc2/z.h\n",
     NOT_OPENED + "y.h'\n" + NOT_OPENED + "z.h'\n",
     0},
    {"a directory added later finds what the list did not",
     TWO_DIRS,
     {"--include-dir=inc1", "a.c", "--include-dir=inc2", "a.c"},
     "a.obj:\t\t\ta.c x.h inc1/y.h z.h\na.obj:\t\t\ta.c x.h inc1/y.h "
     "inc2/z.h\n",
     NOT_OPENED + "z.h'\n",
     0},
    {"--dos-names added later finds what the list did not",
     {{"a.c", "#include \"X.H\"\n#include \"Y.H\"\n"},
      {"x.h", ""},
      {"inc/y.h", ""}},
     {"--include-dir=inc", "a.c", "--dos-names", "a.c"},
     "a.obj:\t\t\ta.c X.H Y.H\na.obj:\t\t\ta.c x.h inc/y.h\n",
     NOT_OPENED + "X.H'\n" + NOT_OPENED + "Y.H'\n",
     0,
     e2e::CAPTURED,
     true},
    {"in a response file, for its later lines and after it",
     {{"list.rsp", "a.c\n--include-dir=inc\nb.c\n"},
      {"a.c", "#include \"x.h\"\n"},
      {"b.c", "#include \"x.h\"\n"},
      {"c.c", "#include \"x.h\"\n"},
      {"inc/x.h", ""}},
     {"@list.rsp", "c.c"},
     "a.obj:\t\t\ta.c x.h\nb.obj:\t\t\tb.c inc/x.h\nc.obj:\t\t\tc.c inc/x.h\n",
     NOT_OPENED + "x.h'\n",
     0},
    {"a found header's includes are searched too, from the current directory",
     {{"a.c", "#include \"x.h\"\n"},
      {"inc1/x.h", "#include \"y.h\"\n#include \"x.h\"\n"},
      {"inc1/y.h", "#include \"gone.h\"\n"},
      {"inc2/y.h", ""}},
     {"--include-dir=inc2;inc1", "a.c"},
     "a.obj:\t\t\ta.c inc1/x.h inc2/y.h\n",
     "",
     0},
    {"one file under two spellings, or through two directories, once",
     {{"a.c",
       "#include \"x.h\"\n#include \"inc/sub/x.h\"\n#include \"sub/x.h\"\n"},
      {"inc/sub/x.h", ""}},
     {"--include-dir=inc;inc/sub", "a.c"},
     "a.obj:\t\t\ta.c inc/sub/x.h\n",
     "",
     0},
    {"the directory as given, with / between its directories",
     {{"a.c", "#include \"x.h\"\n#include \"y.h\"\n"},
      {"sub/keep", ""},
      {"inc/x.h", ""},
      {"top/y.h", ""}},
     {"--include-dir=sub\\..\\inc\\;./top/", "a.c"},
     "a.obj:\t\t\ta.c sub/../inc/x.h ./top/y.h\n",
     "",
     0},
    {"a name found nowhere is warned about as without the option",
     {{"a.c", "#include \"gone.h\"\n#include \"sub\"\n"},
      {"inc/sub/x.h", ""},
      {"inc/other.h", ""}},
     {"--include-dir=inc;missing", "a.c"},
     "a.obj:\t\t\ta.c gone.h sub\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "sub'\n",
     0},
    {"names from the root or a drive are not searched",
     {{"a.c",
       "#include \"/abs.h\"\n#include \"\\abs.h\"\n#include \"C:abs.h\"\n"
       "#include \"c:\\abs.h\"\n"},
      {"inc/abs.h", ""},
      {"inc/\\abs.h", ""},
      {"inc/C:abs.h", ""},
      {"inc/c:\\abs.h", ""}},
     {"--include-dir=inc", "a.c"},
     "a.obj:\t\t\ta.c /abs.h \\abs.h C:abs.h c:\\abs.h\n",
     NOT_OPENED + "/abs.h'\n" + NOT_OPENED + "\\abs.h'\n" + NOT_OPENED +
         "C:abs.h'\n" + NOT_OPENED + "c:\\abs.h'\n",
     0,
     e2e::CAPTURED,
     true},
    {"sources are not searched",
     {{"inc/a.c", ""}},
     {"--include-dir=inc", "a.c"},
     "",
     "incsift: Can't open 'a.c'\n",
     1},
    {"response files are not searched",
     {{"inc/list.rsp", "a.c\n"}, {"a.c", ""}},
     {"--include-dir=inc", "@list.rsp"},
     "",
     "incsift: Can't open 'list.rsp'\n",
     1},
    {"an included source file is searched as any include",
     {{"a.c", "#include \"b.c\"\n"},
      {"inc/b.c", "#include \"x.h\"\n"},
      {"inc/x.h", ""}},
     {"--include-dir=inc", "a.c"},
     "a.obj:\t\t\ta.c inc/b.c inc/x.h\n",
     "",
     0},
    {"assembler includes",
     {{"boot.asm", "INCLUDE macros.inc\ninclude ports.inc ; note\n"},
      {"inc/macros.inc", "include ports.inc\n"},
      {"inc/ports.inc", ""}},
     {"--include-dir=inc", "boot.asm"},
     "boot.obj:\t\tboot.asm inc/macros.inc inc/ports.inc\n",
     "",
     0},
    {"a directory that names the header is passed over",
     {{"a.c", "#include \"x.h\"\n"}, {"inc1/x.h/y", ""}, {"inc2/x.h", ""}},
     {"--include-dir=inc1;inc2", "a.c"},
     "a.obj:\t\t\ta.c inc2/x.h\n",
     "",
     0},
    {"without an = it is no option",
     TWO_DIRS,
     {"--include-dir", "a.c"},
     "",
     "Unknown option: '--include-dir'\n",
     1},
    {"nor are the compilers' switches",
     TWO_DIRS,
     {"-Iinc1", "a.c"},
     "",
     "Unknown option: '-Iinc1'\n",
     1},
    {"with --dos-names: case, backslashes and 8.3 in the name and the "
     "directory",
     {{"a.c",
       "#include \"X.H\"\n#include \"SUB\\Y.H\"\n#include \"_rt_build.h\"\n"
       "#include \"Z.H\"\n"},
      {"x.h", ""},
      {"inc/dos/x.h", ""},
      {"inc/dos/sub/y.h", "#include \"sub\\Z.H\"\n"},
      {"inc/dos/_RT_BUIL.H", ""},
      {"inc/dos/sub/z.h", ""}},
     {"--dos-names", "--include-dir=INC\\Dos", "-l200", "a.c"},
     "a.obj:\t\t\ta.c x.h inc/dos/sub/y.h inc/dos/_RT_BUIL.H Z.H "
     "inc/dos/sub/z.h\n",
     NOT_OPENED + "Z.H'\n",
     0},
    {"without --dos-names the same names are not found",
     {{"a.c", "#include \"X.H\"\n#include \"SUB\\Y.H\"\n"},
      {"x.h", ""},
      {"inc/dos/sub/y.h", ""}},
     {"--include-dir=INC\\Dos;inc\\dos", "a.c"},
     "a.obj:\t\t\ta.c X.H SUB\\Y.H\n",
     NOT_OPENED + "X.H'\n" + NOT_OPENED + "SUB\\Y.H'\n",
     0,
     e2e::CAPTURED,
     true},
    {"with --dos-names one file under three spellings once",
     {{"a.c",
       "#include \"RT_DEF.H\"\n#include \"rt_def.h\"\n#include \"rt_def.H\"\n"
       "#include \"INC\\RT_DEF.H\"\n"},
      {"inc/rt_def.h", ""}},
     {"--dos-names", "--include-dir=inc", "a.c"},
     "a.obj:\t\t\ta.c inc/rt_def.h\n",
     "",
     0},
};

E2E_TABLE(IncludeDirs, Cases);

// On Windows the file system ignores case, so the name is found without --dos-names but keeps the
// spelling given: Inc\Dos and SUB\X.H become Inc/Dos/SUB/X.H, with only the separators changed.
// With --dos-names the table above expects the names as they are on disk.
TEST(IncludeDirs, WindowsFindsTheNameInAnyCaseAndWritesItWithSlashes) {
  std::vector<File> files = {{"a.c", "#include \"SUB\\X.H\"\n"},
                             {"inc/dos/sub/x.h", ""}};
  e2e::Result result = e2e::Run(
      e2e::Binary(), files, {"--include-dir=Inc\\Dos", "a.c"}, e2e::CAPTURED);
  if (e2e::OnWindows()) {
    EXPECT_EQ(result.out, e2e::AsWritten("a.obj:\t\t\ta.c Inc/Dos/SUB/X.H\n"));
    EXPECT_EQ(result.err, "");
  } else {
    // Elsewhere nothing matches, so the rule keeps the include as written, backslash included,
    // with no trace of the directory tried.
    EXPECT_EQ(result.out, "a.obj:\t\t\ta.c SUB\\X.H\n");
    EXPECT_EQ(result.err, NOT_OPENED + "SUB\\X.H'\n");
  }
  EXPECT_EQ(result.status, 0);
}

// A drive alone, "Z:", is that drive's current directory, and "Z:/" its
// root: a name is searched for behind the one as "Z:name", behind the other
// as "Z:/name". Under Wine the run's directory is on drive Z:, whose root is
// the machine's: a header made there for the test is found behind "Z:/"
// only.
TEST(IncludeDirs, ADriveAloneIsItsCurrentDirectoryAndNotItsRoot) {
  // This comes first because the test goes on to create a file in the machine's real root
  // directory.
  if (!e2e::OnWindows())
    GTEST_SKIP() << "drives: the Windows build under Wine only";
  // The process id keeps test processes running at the same time from sharing, and removing, one
  // another's header.
  const std::string name = "incsift-root-" + std::to_string(getpid()) + ".h";
  const std::string root = "/" + name;
  // The stream is a temporary, so the empty header is created and already closed when the runs
  // start. If it cannot be opened there is nothing to remove.
  if (!std::ofstream(root))
    GTEST_SKIP() << "the root directory cannot be written";
  // The run's directory holds only a.c, so the name fails as written and only the list can find
  // it.
  std::vector<File> files = {{"a.c", "#include \"" + name + "\"\n"}};
  // A slash put behind "Z:" here would find the header in the root, and the checks on this run
  // would fail.
  e2e::Result current = e2e::Run(e2e::Binary(), files,
                                 {"--include-dir=Z:", "a.c"}, e2e::CAPTURED);
  e2e::Result fromRoot = e2e::Run(e2e::Binary(), files,
                                  {"--include-dir=Z:/", "a.c"}, e2e::CAPTURED);
  // Removed after both runs but before the checks, so the root is left as it was however they turn
  // out.
  std::remove(root.c_str());
  EXPECT_EQ(current.out, e2e::AsWritten("a.obj:\t\t\ta.c " + name + "\n"));
  EXPECT_EQ(current.err, e2e::AsWritten(NOT_OPENED + name + "'\n"));
  EXPECT_EQ(current.status, 0);
  // "Z:/" already ends in a slash, so the name follows it directly with no second one.
  EXPECT_EQ(fromRoot.out, e2e::AsWritten("a.obj:\t\t\ta.c Z:/" + name + "\n"));
  EXPECT_EQ(fromRoot.err, "");
  EXPECT_EQ(fromRoot.status, 0);
}

// 1,000 directories d0 to d999, the header in the last; and the same list
// given one directory a line in a response file.
std::vector<Case> ManyDirectories() {
  // gone.h is in no directory, so the whole list is gone through before its warning, while x.h is
  // found at the last entry.
  std::vector<File> files = {{"a.c", "#include \"x.h\"\n#include \"gone.h\"\n"},
                             {"d999/x.h", ""}};
  std::string dirs, lines;
  for (int i = 0; i < 1000; i++) {
    std::string dir = "d" + std::to_string(i);
    // d0 to d998 are made as empty directories, so each exists and still lacks the header. d999
    // comes into being with its x.h.
    if (i < 999) files.push_back({dir, "", e2e::DIRECTORY});
    // This leaves a ; at the end of the list, an empty entry that is ignored.
    dirs += dir + ";";
    lines += "--include-dir=" + dir + "\n";
  }
  // A copy, so that only the third case has the response file.
  std::vector<File> listed = files;
  listed.push_back({"dirs.rsp", lines});
  const std::string out = "a.obj:\t\t\ta.c d999/x.h gone.h\n";
  const std::string err = NOT_OPENED + "gone.h'\n";
  // With --dos-names A.C opens a.c but keeps its spelling, hence A.OBJ, and the warning for gone.h
  // comes once for each source, hence err twice.
  return {
      {"1,000 directories", files, {"--include-dir=" + dirs, "a.c"}, out, err},
      {"1,000 directories with --dos-names",
       files,
       {"--dos-names", "--include-dir=" + dirs, "a.c", "A.C"},
       out + "A.OBJ:\t\t\tA.C d999/x.h gone.h\n",
       err + err},
      {"1,000 options in a response file",
       listed,
       {"@dirs.rsp", "a.c"},
       out,
       err},
  };
}

E2E_TABLE(IncludeDirsMany, ManyDirectories());

// Directories in the list that are a file, missing, locked, searchable but
// not listable, or links that loop; a header that cannot be read, which is
// taken where it is found and warned about, as a compiler would stop at it.
const std::vector<File> BAD_DIRS = {
    {"a.c", "#include \"x.h\"\n#include \"Y.H\"\n#include \"z.h\"\n"},
    {"file", "#include \"x.h\"\n"},
    {"locked", "", e2e::DIRECTORY, 0, 0},
    {"locked/x.h", ""},
    {"through", "", e2e::DIRECTORY, 0, 0111},
    {"through/y.h", ""},
    {"through/z.h", ""},
    {"loop", "loop", e2e::SYMLINK},
    {"a", "b", e2e::SYMLINK},
    {"b", "a", e2e::SYMLINK},
    {"unreadable/x.h", "", e2e::REGULAR, 0, 0},
    {"last/x.h", ""},
    {"last/y.h", ""}};
// The order decides the results. x.h is refused by the first five entries and absent from through,
// so unreadable/x.h is taken although last/x.h could be read.
const std::string BAD_LIST =
    "--include-dir=file;missing;locked;loop;a;through;unreadable;last";

// In through, names can be opened but not listed. So z.h, spelled exactly, is found there in both
// rows, while Y.H cannot be matched to y.h even with --dos-names, and the search goes on to
// last/y.h. The modes bind ordinary users only: root would find locked/x.h first.
const Case HostileCases[] = {
    {"directories that cannot be searched are passed over",
     BAD_DIRS,
     {BAD_LIST, "a.c"},
     "a.obj:\t\t\ta.c unreadable/x.h Y.H through/z.h\n",
     NOT_OPENED + "unreadable/x.h'\n" + NOT_OPENED + "Y.H'\n",
     0,
     e2e::CAPTURED,
     true,
     true},
    {"and with --dos-names",
     BAD_DIRS,
     {"--dos-names", BAD_LIST, "a.c"},
     "a.obj:\t\t\ta.c unreadable/x.h last/y.h through/z.h\n",
     NOT_OPENED + "unreadable/x.h'\n",
     0,
     e2e::CAPTURED,
     true,
     true},
};

E2E_TABLE(IncludeDirsHostile, HostileCases);

}  // namespace
