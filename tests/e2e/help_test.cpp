// --help and --version, and the arguments that only look like them.
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// The full text expected from --help, so a change to the program's help has to be repeated here.
// Adjacent literals join with nothing between them: "for each included file " and "named\n" print
// as one line, and only \n ends a line. A doubled backslash prints as one, and \t prints the real
// tab that make wants before a command. HELP and VERSION must stay above Cases, which copies them:
// within one source file such objects are initialized in the order of their definitions, so a
// table placed higher would read strings not yet built.
const std::string HELP =
    "Usage: incsift [options] files...\n"
    "Writes a make dependency rule for each source file to standard output.\n"
    "\n"
    "Options, each in force for the arguments after it:\n"
    "  -tN           tab stops every N columns (default 4)\n"
    "  -lN           wrap the rules to N columns (default 80)\n"
    "  @file         take further arguments from file, one per line\n"
    "  --dos-names   find names as DOS does, with letters in either case\n"
    "                and \\ or / between directories\n"
    "  --include-dir=DIRS\n"
    "                search the directories DIRS (separated by ;) for an\n"
    "                include that is not found as written\n"
    "  --long-lines  read lines of any length (else at most 254 characters)\n"
    "  --compiler-includes\n"
    "                read include lines as the compilers do: blanks after #,\n"
    "                <name> searched for in --include-dir only, quoted names\n"
    "                in assembler\n"
    "  --phony-headers\n"
    "                after the rules, an empty rule for each included file "
    "named\n"
    "  --omit-missing\n"
    "                leave included files that cannot be opened out of the "
    "rules\n"
    "  --target-prefix=TEXT\n"
    "                TEXT in front of every target (obj/ gives obj/main.obj)\n"
    "  --object-ext=EXT\n"
    "                EXT for .obj as the objects' extension (.o gives main.o)\n"
    "  --output=FILE\n"
    "                write the rules to FILE, which only a run that succeeds\n"
    "                replaces, and leaves untouched when they are the same\n"
    "  --depend-rule\n"
    "                with --output, a rule that remakes FILE when a file it "
    "read\n"
    "                changes\n"
    "  --make=NAME   the make that reads the rules: posix (the default, for\n"
    "                makes that continue lines with \\) or wmake (with &)\n"
    "  --jobs=N      read files on N threads, the whole run (default: the\n"
    "                processors the run may use, up to 6; one for fewer than\n"
    "                256 sources and no response file)\n"
    "  --help        write this text and stop\n"
    "  --version     write the version and stop\n"
    "\n"
    "Source files: their extensions, the target's, the lines read:\n"
    "  .c .cc .cxx .cpp      .obj  #include \"name\"\n"
    "  .C .CC .CXX .CPP      .OBJ  #include \"name\"\n"
    "  .asm .s               .obj  include name, INCLUDE name\n"
    "  .ASM .S               .OBJ  include name, INCLUDE name\n"
    "  .rc                   .res  #include \"name\"\n"
    "  .RC                   .RES  #include \"name\"\n"
    "\n"
    "Recipes for make, the sources in SOURCES (a tab begins a command):\n"
    "  GNU make, in the makefile:\n"
    "    INCSIFT_FLAGS = --depend-rule --phony-headers --omit-missing\n"
    "    depend.mk: Makefile\n"
    "    \tincsift $(INCSIFT_FLAGS) --output=$@ $(SOURCES)\n"
    "    \ttouch $@\n"
    "    ifneq ($(filter-out clean,$(or $(MAKECMDGOALS),all)),)\n"
    "    include depend.mk\n"
    "    endif\n"
    "  BSD make, in the makefile; run make depend before make:\n"
    "    INCSIFT_FLAGS = --depend-rule --phony-headers --omit-missing\n"
    "    depend: .depend\n"
    "    .depend: Makefile\n"
    "    \tincsift ${INCSIFT_FLAGS} --output=$@ ${SOURCES}\n"
    "    \ttouch $@\n"
    "  Open Watcom wmake, in the makefile; run wmake depend before wmake:\n"
    "    INCSIFT_FLAGS = --make=wmake --depend-rule --phony-headers "
    "--omit-missing\n"
    "    depend: depend.mak .SYMBOLIC\n"
    "    depend.mak: makefile\n"
    "    \tincsift $(INCSIFT_FLAGS) --output=$@ $(SOURCES)\n"
    "    \twtouch $@\n"
    "    !if exist(depend.mak)\n"
    "    !include depend.mak\n"
    "    !endif\n"
    "  Borland and Microsoft makes: !include depend.mak, and by hand:\n"
    "    incsift --omit-missing --output=depend.mak @sources.rsp\n";

// The version the build declares in CMakeLists.txt.
const std::string VERSION = "incsift " INCSIFT_DECLARED_VERSION "\n";

const std::vector<File> A = {{"a.c", "#include \"x.h\"\n"}, {"x.h", ""}};

// The missing.c arguments are traps: opening one ends the run with status 1, so status 0 shows
// that it was not reached. With @outer.rsp, a.c gives its rule, then inner.rsp's --version stops
// the run before the missing.c in inner.rsp, in outer.rsp and on the command line. That line also
// has blanks in front and a CR behind, which are dropped, while a blank behind "--long-lines"
// stays part of the argument and makes it unknown. Rules made before --help are still written,
// ahead of the text, but an earlier failure leaves standard output empty.
const Case Cases[] = {
    {"help", {}, {"--help"}, HELP, "", 0},
    {"version", {}, {"--version"}, VERSION, "", 0},
    {"help ends the run: later arguments are not processed",
     A,
     {"a.c", "--help", "missing.c"},
     "a.obj:\t\t\ta.c x.h\n" + HELP,
     "",
     0},
    {"help after --output=FILE goes to standard output",
     {},
     {"--output=dep.mk", "--help"},
     HELP,
     "",
     0},
    {"version ends the run", A, {"--version", "--help", "a.c"}, VERSION, "", 0},
    {"help in a response file ends the enclosing ones too",
     {{"outer.rsp", "a.c\n@inner.rsp\nmissing.c\n"},
      {"inner.rsp", "  --version\r\nmissing.c\n"},
      {"a.c", ""}},
     {"@outer.rsp", "missing.c"},
     "a.obj:\t\t\ta.c\n" + VERSION,
     "",
     0},
    {"after a failure nothing is written",
     {},
     {"missing.c", "--help"},
     "",
     "incsift: Can't open 'missing.c'\n",
     1},
    {"help with other options",
     {},
     {"-t8", "--dos-names", "--long-lines", "--help"},
     HELP,
     "",
     0},
    {"upper case is no option",
     {},
     {"--HELP"},
     "",
     "Unknown option: '--HELP'\n",
     1},
    {"a prefix is no option",
     {},
     {"--help-me"},
     "",
     "Unknown option: '--help-me'\n",
     1},
    {"a value is no part of it",
     {},
     {"--dos-names=1"},
     "",
     "Unknown option: '--dos-names=1'\n",
     1},
    {"a blank behind it belongs to the argument",
     {{"list.rsp", "--long-lines \n"}},
     {"@list.rsp"},
     "",
     "Unknown option: '--long-lines '\n",
     1},
    {"a short form is no option", {}, {"-h"}, "", "Unknown option: '-h'\n", 1},
    {"two dashes alone", {}, {"--"}, "", "Unknown option: '--'\n", 1},
    {"a line width behind two dashes",
     {},
     {"--l80"},
     "",
     "Unknown option: '--l80'\n",
     1},
    {"a lone dash stays unknown", {}, {"-"}, "", "Unknown option: '-'\n", 1},
};

E2E_TABLE(HelpAndVersion, Cases);

// Writing the help text can itself fail, and a run that lost its output must not end with status
// 0. Buffered output may fail as late as the last flush, so the result of the run is not settled
// until that flush has been checked.
TEST(HelpAndVersion, AFailedWriteIsReported) {
  // The full device exists on POSIX systems only, so the test has to be skipped before the run is
  // started.
  SKIP_UNLESS_POSIX();
  // No files are needed, since --help reads none. Standard output goes to the device instead of
  // being captured, which is why only the error text and the status are checked below.
  e2e::Result result = e2e::Run(e2e::Binary(), {}, {"--help"}, e2e::DEV_FULL);
  EXPECT_EQ(result.err, "incsift: Can't write standard output\n");
  // A make that calls the program sees the failure through this status alone.
  EXPECT_EQ(result.status, 1);
}

}  // namespace
