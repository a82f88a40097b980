// --dos-names: include, source and response-file names found on disk as
// DOS finds them. Each row runs twice: without the option, where the output
// must be today's, and with it.
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// What one run is expected to leave behind. The plain name means this type; the function that
// starts the program is called as e2e::Run throughout, and the qualifier must stay.
struct Run {
  std::string out;
  std::string err;
  int status;
};

// One tree and one command line with two expected results, so that both runs of a row are sure to
// start from the same input. Rows are filled by position, so the order of the fields matters.
struct DosCase {
  // Used as it is for the run with the option; the other run gets " (as today)" behind it, which
  // keeps the two names apart.
  std::string name;
  // Names differing in case only are separate files here, so such rows need a file system that
  // tells them apart. One row includes "..\WORK\X.H" and expects "../work/x.h", so it relies on
  // the program being run in a directory called work.
  std::vector<File> files;
  std::vector<std::string> args;  // the option goes in front of them
  // A header not found under its exact spelling is still listed, gets a warning and leaves the
  // status at 0. It can't be read, so headers that it would include are absent from this rule
  // though present in the other.
  Run exact;                      // without the option
  // Headers appear as spelled on disk, sources as given on the command line: "SRC\MAIN.C" stays,
  // while its "DEFS.H" becomes "defs.h". A name that matches nothing keeps its own spelling,
  // backslashes included, in both the rule and the warning.
  Run dos;                        // with it
};

// Stops after the opening quote; a row adds the name, the closing quote and the line end. It must
// be defined before the tables, which build their messages from it during initialisation.
const std::string NOT_OPENED = "incsift: Warning: can't open '";

// Matching goes one path component at a time and doesn't turn back. Byte order puts capitals
// first, so of DEFS.H, Defs.h and defs.h the first is taken; likewise Sub\X.H goes into the empty
// SUB and fails, although sub/x.h exists. Names too long for 8.3 are cut: "_rt_build.h" and
// "_rt_building.h" both become "_rt_buil.h", match _RT_BUIL.H and are listed once. Only ASCII
// letters are matched without regard to case; bytes beyond them must be equal. An exact match
// comes before all of this.
const DosCase DosCases[] = {
    {"an include in another case",
     {{"a.c", "#include \"DEFS.H\"\n"}, {"defs.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c DEFS.H\n", NOT_OPENED + "DEFS.H'\n", 0},
     {"a.obj:\t\t\ta.c defs.h\n", "", 0}},
    {"backslashes between directories",
     {{"a.c", "#include \"inc\\defs.h\"\n"}, {"inc/defs.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c inc\\defs.h\n", NOT_OPENED + "inc\\defs.h'\n", 0},
     {"a.obj:\t\t\ta.c inc/defs.h\n", "", 0}},
    {"mixed separators and cases, and the header's own includes followed",
     {{"a.c", "#include \"Inc\\Sub/DEFS.h\"\n"},
      {"inc/sub/defs.h", "#include \"INC\\IO.H\"\n"},
      {"inc/io.h", "#include \"inc/sub/Defs.H\"\n"}},
     {"a.c"},
     {"a.obj:\t\t\ta.c Inc\\Sub/DEFS.h\n", NOT_OPENED + "Inc\\Sub/DEFS.h'\n",
      0},
     {"a.obj:\t\t\ta.c inc/sub/defs.h inc/io.h\n", "", 0}},
    {"assembler includes",
     {{"boot.asm", "INCLUDE MACROS.INC\ninclude Inc\\Ports.Inc ; note\n"},
      {"macros.inc", ""},
      {"inc/ports.inc", ""}},
     {"boot.asm"},
     {"boot.obj:\t\tboot.asm MACROS.INC Inc\\Ports.Inc\n",
      NOT_OPENED + "MACROS.INC'\n" + NOT_OPENED + "Inc\\Ports.Inc'\n", 0},
     {"boot.obj:\t\tboot.asm macros.inc inc/ports.inc\n", "", 0}},
    {"two spellings of one header are listed once",
     {{"a.c",
       "#include \"DEFS.H\"\n#include \"defs.h\"\n#include \"Defs.H\"\n"},
      {"defs.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c DEFS.H defs.h Defs.H\n",
      NOT_OPENED + "DEFS.H'\n" + NOT_OPENED + "Defs.H'\n", 0},
     {"a.obj:\t\t\ta.c defs.h\n", "", 0}},
    {"names that match nothing stay as written",
     {{"a.c",
       "#include \"GONE.H\"\n#include \"INC\\GONE.H\"\n"
       "#include \"DEFS.H\\X.H\"\n#include \"INC\\\"\n"},
      {"defs.h", ""},
      {"inc/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c GONE.H INC\\GONE.H DEFS.H\\X.H INC\\\n",
      NOT_OPENED + "GONE.H'\n" + NOT_OPENED + "INC\\GONE.H'\n" + NOT_OPENED +
          "DEFS.H\\X.H'\n" + NOT_OPENED + "INC\\'\n",
      0},
     {"a.obj:\t\t\ta.c GONE.H INC\\GONE.H DEFS.H\\X.H INC\\\n",
      NOT_OPENED + "GONE.H'\n" + NOT_OPENED + "INC\\GONE.H'\n" + NOT_OPENED +
          "DEFS.H\\X.H'\n" + NOT_OPENED + "INC\\'\n",
      0}},
    {"of several case variants the first in byte order",
     {{"a.c", "#include \"dEFS.H\"\n#include \"Inc\\X.H\"\n"},
      {"defs.h", ""},
      {"Defs.h", ""},
      {"DEFS.H", ""},
      {"inc/x.h", ""},
      {"INC/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c dEFS.H Inc\\X.H\n",
      NOT_OPENED + "dEFS.H'\n" + NOT_OPENED + "Inc\\X.H'\n", 0},
     {"a.obj:\t\t\ta.c DEFS.H INC/x.h\n", "", 0}},
    {"the first variant is taken even when the file is in another",
     {{"a.c", "#include \"Sub\\X.H\"\n"},
      {"SUB", "", e2e::DIRECTORY},
      {"sub/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c Sub\\X.H\n", NOT_OPENED + "Sub\\X.H'\n", 0},
     {"a.obj:\t\t\ta.c Sub\\X.H\n", NOT_OPENED + "Sub\\X.H'\n", 0}},
    {"a name that opens as written is taken as written",
     {{"a.c", "#include \"Defs.h\"\n"}, {"Defs.h", ""}, {"defs.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c Defs.h\n", "", 0},
     {"a.obj:\t\t\ta.c Defs.h\n", "", 0}},
    {"dot and dot-dot stand for themselves",
     {{"a.c", "#include \".\\SUB\\..\\TOP.H\"\n"},
      {"top.h", ""},
      {"sub/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c .\\SUB\\..\\TOP.H\n",
      NOT_OPENED + ".\\SUB\\..\\TOP.H'\n", 0},
     {"a.obj:\t\t\ta.c ./sub/../top.h\n", "", 0}},
    {"dot and dot-dot behind a file match nothing",
     {{"a.c",
       "#include \"A.H\\..\"\n#include \"A.H\\.\"\n"
       "#include \"A.H\\..\\A.H\"\n#include \"SUB\\..\\A.H\"\n"},
      {"a.h", ""},
      {"sub/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c A.H\\.. A.H\\. A.H\\..\\A.H SUB\\..\\A.H\n",
      NOT_OPENED + "A.H\\..'\n" + NOT_OPENED + "A.H\\.'\n" + NOT_OPENED +
          "A.H\\..\\A.H'\n" + NOT_OPENED + "SUB\\..\\A.H'\n",
      0},
     {"a.obj:\t\t\ta.c A.H\\.. A.H\\. A.H\\..\\A.H sub/../a.h\n",
      NOT_OPENED + "A.H\\..'\n" + NOT_OPENED + "A.H\\.'\n" + NOT_OPENED +
          "A.H\\..\\A.H'\n",
      0}},
    {"long names cut to 8.3",
     {{"a.c",
       "#include \"_rt_build.h\"\n#include \"LongPath\\rt_spball.h\"\n"
       "#include \"_rt_building.h\"\n"},
      {"_RT_BUIL.H", "#include \"rt_spball.h\"\n"},
      {"LONGPATH/RT_SPBAL.H", ""},
      {"RT_SPBAL.H", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c _rt_build.h LongPath\\rt_spball.h _rt_building.h\n",
      NOT_OPENED + "_rt_build.h'\n" + NOT_OPENED + "LongPath\\rt_spball.h'\n" +
          NOT_OPENED + "_rt_building.h'\n",
      0},
     {"a.obj:\t\t\ta.c _RT_BUIL.H LONGPATH/RT_SPBAL.H RT_SPBAL.H\n", "", 0}},
    {"a name found that is a directory is warned about as found",
     {{"a.c", "#include \"SUB\"\n"}, {"sub/x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c SUB\n", NOT_OPENED + "SUB'\n", 0},
     {"a.obj:\t\t\ta.c sub\n", NOT_OPENED + "sub'\n", 0}},
    {"a source keeps its spelling in the rule",
     {{"src/main.c", "#include \"DEFS.H\"\n"}, {"defs.h", ""}},
     {"SRC\\MAIN.C"},
     {"", "incsift: Can't open 'SRC\\MAIN.C'\n", 1},
     {"SRC\\MAIN.OBJ:\tSRC\\MAIN.C defs.h\n", "", 0}},
    {"a source that matches nothing",
     {{"src/main.c", ""}},
     {"SRC\\GONE.C"},
     {"", "incsift: Can't open 'SRC\\GONE.C'\n", 1},
     {"", "incsift: Can't open 'SRC\\GONE.C'\n", 1}},
    {"a source included under another spelling is read again",
     {{"a.c", "#include \"A.C\"\n#include \"X.H\"\n"}, {"x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c A.C X.H\n",
      NOT_OPENED + "A.C'\n" + NOT_OPENED + "X.H'\n", 0},
     {"a.obj:\t\t\ta.c a.c x.h\n", "", 0}},
    {"response-file names and the source names in them",
     {{"lists/all.rsp", "SRC\\MAIN.C\n@Lists\\More.Rsp\n"},
      {"lists/more.rsp", "src\\Io.c\n"},
      {"src/main.c", "#include \"DEFS.H\"\n"},
      {"src/io.c", "#include \"Defs.h\"\n"},
      {"defs.h", ""}},
     {"@LISTS\\ALL.RSP"},
     {"", "incsift: Can't open 'LISTS\\ALL.RSP'\n", 1},
     {"SRC\\MAIN.OBJ:\tSRC\\MAIN.C defs.h\nsrc\\Io.obj:\t\tsrc\\Io.c defs.h\n",
      "", 0}},
    {"a response file that matches nothing",
     {{"lists/all.rsp", "a.c\n"}},
     {"@LISTS\\NONE.RSP"},
     {"", "incsift: Can't open 'LISTS\\NONE.RSP'\n", 1},
     {"", "incsift: Can't open 'LISTS\\NONE.RSP'\n", 1}},
    {"hidden entries are found too",
     {{"a.c", "#include \".HIDDEN.H\"\n"}, {".hidden.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c .HIDDEN.H\n", NOT_OPENED + ".HIDDEN.H'\n", 0},
     {"a.obj:\t\t\ta.c .hidden.h\n", "", 0}},
    {"single-byte letters beyond ASCII match only as they are",
     {{"a.c",
       "#include \"\xc9t\xc9.h\"\n#include \"\xe9T\xe9.H\"\n"
       "#include \"CAF\xe9.H\"\n#include \"CAF\xc9.H\"\n#include \"IX.H\"\n"},
      {"\xc9T\xc9.H", ""},
      {"caf\xe9.h", ""},
      {"\xc9x.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c \xc9t\xc9.h \xe9T\xe9.H CAF\xe9.H CAF\xc9.H IX.H\n",
      NOT_OPENED + "\xc9t\xc9.h'\n" + NOT_OPENED + "\xe9T\xe9.H'\n" +
          NOT_OPENED + "CAF\xe9.H'\n" + NOT_OPENED + "CAF\xc9.H'\n" +
          NOT_OPENED + "IX.H'\n",
      0},
     {"a.obj:\t\t\ta.c \xc9T\xc9.H \xe9T\xe9.H caf\xe9.h CAF\xc9.H IX.H\n",
      NOT_OPENED + "\xe9T\xe9.H'\n" + NOT_OPENED + "CAF\xc9.H'\n" + NOT_OPENED +
          "IX.H'\n",
      0}},
    {"dot and dot-dot at the start, in the middle and at the end",
     {{"a.c",
       "#include \".\\X.H\"\n#include \"INC\\.\\Y.H\"\n"
       "#include \"INC\\..\\X.H\"\n#include \"X.H\\.\"\n"
       "#include \"INC\\..\"\n#include \"..\\WORK\\X.H\"\n"
       "#include \"INC\\Y.H.\"\n#include \"...\\X.H\"\n"},
      {"x.h", ""},
      {"inc/y.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c .\\X.H INC\\.\\Y.H INC\\..\\X.H X.H\\. INC\\.. "
      "..\\WORK\\X.H \\\n"
      "\t\t\t\tINC\\Y.H. ...\\X.H\n",
      NOT_OPENED + ".\\X.H'\n" + NOT_OPENED + "INC\\.\\Y.H'\n" + NOT_OPENED +
          "INC\\..\\X.H'\n" + NOT_OPENED + "X.H\\.'\n" + NOT_OPENED +
          "INC\\..'\n" + NOT_OPENED + "..\\WORK\\X.H'\n" + NOT_OPENED +
          "INC\\Y.H.'\n" + NOT_OPENED + "...\\X.H'\n",
      0},
     {"a.obj:\t\t\ta.c ./x.h inc/./y.h inc/../x.h X.H\\. inc/.. ../work/x.h "
      "\\\n"
      "\t\t\t\tINC\\Y.H. ...\\X.H\n",
      NOT_OPENED + "X.H\\.'\n" + NOT_OPENED + "inc/..'\n" + NOT_OPENED +
          "INC\\Y.H.'\n" + NOT_OPENED + "...\\X.H'\n",
      0}},
    {"letters beyond ASCII must match exactly",
     {{"a.c", "#include \"\xc3\x84.H\"\n#include \"\xc3\xa4.H\"\n"},
      {"\xc3\xa4.h", ""}},
     {"a.c"},
     {"a.obj:\t\t\ta.c \xc3\x84.H \xc3\xa4.H\n",
      NOT_OPENED + "\xc3\x84.H'\n" + NOT_OPENED + "\xc3\xa4.H'\n", 0},
     {"a.obj:\t\t\ta.c \xc3\x84.H \xc3\xa4.h\n", NOT_OPENED + "\xc3\x84.H'\n",
      0}},
};

// Turns each DosCase into two neighbouring table rows, first without the option, then with it. The
// row for "DEFS.H" thus runs with "a.c" and then with "--dos-names", "a.c".
std::vector<Case> BothWays() {
  std::vector<Case> cases;
  for (const DosCase& d : DosCases) {
    // What a POSIX host does: Windows opens these names as written.
    cases.push_back({d.name + " (as today)", d.files, d.args, d.exact.out,
                     d.exact.err, d.exact.status, e2e::CAPTURED, true});
    // The option has to come first, since it affects only the arguments after it. Put behind the
    // sources, it would leave the second run equal to the first.
    std::vector<std::string> args = {"--dos-names"};
    args.insert(args.end(), d.args.begin(), d.args.end());
    cases.push_back({d.name, d.files, args, d.dos.out, d.dos.err, d.dos.status,
                     e2e::CAPTURED, true});
  }
  return cases;
}

E2E_TABLE(DosNames, BothWays());

// Two sources that include DEFS.H, which includes IO.H.
const std::vector<File> TWO_SOURCES = {{"a.c", "#include \"DEFS.H\"\n"},
                                       {"b.c", "#include \"DEFS.H\"\n"},
                                       {"defs.h", "#include \"IO.H\"\n"},
                                       {"io.h", ""}};

// These rows are complete cases because the place of the option is what they test. In the first,
// a.c is met before and after the option: DEFS.H fails at first, then is found as defs.h and leads
// on to io.h, so the earlier failure must not be remembered. The single warning belongs to that
// first meeting. A switch inside a response file outlives the file, as c.c shows. Giving the
// option twice must leave it on, not toggle it.
const Case OrderCases[] = {
    {"in force only for the sources after it",
     TWO_SOURCES,
     {"a.c", "--dos-names", "b.c", "a.c"},
     "a.obj:\t\t\ta.c DEFS.H\nb.obj:\t\t\tb.c defs.h io.h\n"
     "a.obj:\t\t\ta.c defs.h io.h\n",
     NOT_OPENED + "DEFS.H'\n",
     0,
     e2e::CAPTURED,
     true},
    {"in a response file, for its later lines and after it",
     {{"list.rsp", "a.c\n--dos-names\nb.c\n"},
      {"a.c", "#include \"DEFS.H\"\n"},
      {"b.c", "#include \"DEFS.H\"\n"},
      {"c.c", "#include \"Io.h\"\n"},
      {"defs.h", "#include \"IO.H\"\n"},
      {"io.h", ""}},
     {"@list.rsp", "c.c"},
     "a.obj:\t\t\ta.c DEFS.H\nb.obj:\t\t\tb.c defs.h io.h\n"
     "c.obj:\t\t\tc.c io.h\n",
     NOT_OPENED + "DEFS.H'\n",
     0,
     e2e::CAPTURED,
     true},
    {"with the other options in any order",
     TWO_SOURCES,
     {"-t8", "--dos-names", "-l20", "a.c"},
     "a.obj:\t\ta.c \\\n\t\tdefs.h \\\n\t\tio.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"given twice",
     TWO_SOURCES,
     {"--dos-names", "--dos-names", "a.c"},
     "a.obj:\t\t\ta.c defs.h io.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
};

E2E_TABLE(DosNamesOrder, OrderCases);

// Three spellings of one existing header must shrink to a single entry, while the one that matches
// nothing stays as written. Unlike the tables above, this runs on either kind of host.
TEST(DosNames, BothBuildsNameFilesByTheirSpellingOnDisk) {
  // Windows opens every one of these names as written; without the option
  // it names each as written, with it both builds write the same rule.
  std::vector<File> files = {
      {"a.c",
       "#include \"INC\\DEFS.H\"\n#include \"inc/defs.h\"\n"
       "#include \"Inc\\Defs.h\"\n#include \"INC\\GONE.H\"\n"},
      {"inc/defs.h", ""}};
  e2e::Result result =
      e2e::Run(e2e::Binary(), files, {"--dos-names", "a.c"}, e2e::CAPTURED);
  EXPECT_EQ(result.out,
            e2e::AsWritten("a.obj:\t\t\ta.c inc/defs.h INC\\GONE.H\n"));
  // One warning only: the spellings of defs.h were all resolved, and the missing header is
  // reported with its backslash kept.
  EXPECT_EQ(result.err, e2e::AsWritten(NOT_OPENED + "INC\\GONE.H'\n"));
  EXPECT_EQ(result.status, 0);
  // The rest holds for Windows alone. On a POSIX host the backslashed names would not open without
  // the option, which the "as today" rows already cover.
  if (!e2e::OnWindows()) return;
  // The same files without the option: all three spellings open, but names are told apart by their
  // text, so one header is listed three times.
  result = e2e::Run(e2e::Binary(), files, {"a.c"}, e2e::CAPTURED);
  EXPECT_EQ(result.out, e2e::AsWritten("a.obj:\t\t\ta.c INC\\DEFS.H inc/defs.h "
                                       "Inc\\Defs.h INC\\GONE.H\n"));
}

}  // namespace
