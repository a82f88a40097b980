// --make=NAME: the rules for wmake, continued with '&', with the rule
// options in the form wmake reads; posix, the default, as ever; and the
// names it refuses.
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// One source of every kind, and one whose rule wraps at -l40 and -l2.
const std::vector<File> KINDS = {
    {"src/main.c", "#include \"m.h\"\n"},
    {"MAIN.CPP", "#include \"m.h\"\r\n"},
    {"boot.asm", "include m.inc\n"},
    {"BOOT.S", "INCLUDE m.inc\n"},
    {"app.rc", "#include \"m.h\"\n#include \"res.h\"\n"},
    {"APP.RC", "#include \"m.h\"\n"},
    {"w.c",
     "#include \"fits_17_bytes.h\"\n#include \"wraps_18_bytes.h\"\n"
     "#include \"m.h\"\n"},
    {"m.h", ""},
    {"m.inc", ""},
    {"res.h", ""},
    {"fits_17_bytes.h", ""},
    {"wraps_18_bytes.h", ""}};
// Gives the sources of KINDS as arguments, in the order in which their rules are expected.
// UNWRAPPED holds the rules of the first six in this same order, and w.c comes last because each
// row that uses the list adds the rule of w.c itself, wrapped or not. A new source therefore needs
// its rule at the matching place in UNWRAPPED and in the row at -l2, which spells out all seven.
// The headers are left out, as the program is to find them through the include lines. One row also
// picks files of KINDS by index: 6, 7, 10 and 11 are w.c and its three headers.
const std::vector<std::string> KIND_NAMES = {
    "src/main.c", "MAIN.CPP", "boot.asm", "BOOT.S", "app.rc", "APP.RC", "w.c"};

// Puts the options of a row in front of the seven sources, since an option governs the sources
// that follow it. Args({"--make=wmake", "-l2"}) thus gives nine arguments, the two options and
// then src/main.c to w.c. The list is taken by value, so the caller's braces become a vector that
// can grow here and be returned.
std::vector<std::string> Args(std::vector<std::string> front) {
  // Inserting at end() keeps the options first. With the sources in front, their rules would be
  // made before --make and -l were read, and would come out with the backslash at the default
  // width.
  front.insert(front.end(), KIND_NAMES.begin(), KIND_NAMES.end());
  return front;
}

// The rules of KINDS where none wraps, but for w.c's.
const std::string UNWRAPPED =
    "src/main.obj:\tsrc/main.c m.h\n"
    "MAIN.OBJ:\t\tMAIN.CPP m.h\n"
    "boot.obj:\t\tboot.asm m.inc\n"
    "BOOT.OBJ:\t\tBOOT.S m.inc\n"
    "app.res:\t\tapp.rc m.h res.h\n"
    "APP.RES:\t\tAPP.RC m.h\n";

// A name that ends exactly at the last column a name may reach at -l40
// (the 37th), and one a byte longer, which wraps.
const std::vector<File> EDGE = {{"x.c", "#include \"seventeen_bytes.h\"\n"},
                                {"y.c", "#include \"eighteen___bytes.h\"\n"},
                                {"seventeen_bytes.h", ""},
                                {"eighteen___bytes.h", ""}};

const Case Cases[] = {
    {"wmake at -l0 wraps nothing", KINDS, Args({"--make=wmake", "-l0"}),
     UNWRAPPED + "w.obj:\t\t\tw.c fits_17_bytes.h wraps_18_bytes.h m.h\n", "",
     0},
    {"wmake at -l80, the default width", KINDS, Args({"--make=wmake", "-l80"}),
     UNWRAPPED + "w.obj:\t\t\tw.c fits_17_bytes.h wraps_18_bytes.h m.h\n", "",
     0},
    {"wmake at -l2, a name on each line, each line but the last ending in &",
     KINDS, Args({"--make=wmake", "-l2"}),
     "src/main.obj:\tsrc/main.c &\n\t\t\t\tm.h\n"
     "MAIN.OBJ:\t\tMAIN.CPP &\n\t\t\t\tm.h\n"
     "boot.obj:\t\tboot.asm &\n\t\t\t\tm.inc\n"
     "BOOT.OBJ:\t\tBOOT.S &\n\t\t\t\tm.inc\n"
     "app.res:\t\tapp.rc &\n\t\t\t\tm.h &\n\t\t\t\tres.h\n"
     "APP.RES:\t\tAPP.RC &\n\t\t\t\tm.h\n"
     "w.obj:\t\t\tw.c &\n\t\t\t\tfits_17_bytes.h &\n"
     "\t\t\t\twraps_18_bytes.h &\n\t\t\t\tm.h\n",
     "", 0},
    {"wmake at -l40", KINDS, Args({"--make=wmake", "-l40"}),
     UNWRAPPED +
         "w.obj:\t\t\tw.c fits_17_bytes.h &\n\t\t\t\twraps_18_bytes.h m.h\n",
     "", 0},
    {"wmake at -l40 with tab stops of 8",
     {KINDS[6], KINDS[7], KINDS[10], KINDS[11]},
     {"--make=wmake", "-l40", "-t8", "w.c"},
     "w.obj:\t\tw.c fits_17_bytes.h &\n\t\twraps_18_bytes.h m.h\n",
     "",
     0},
    {"wmake: a name that reaches the last column stays, one a byte longer "
     "wraps",
     EDGE,
     {"--make=wmake", "-l40", "x.c", "y.c"},
     "x.obj:\t\t\tx.c seventeen_bytes.h\n"
     "y.obj:\t\t\ty.c &\n\t\t\t\teighteen___bytes.h\n",
     "",
     0},
    {"posix is the default, byte for byte",
     EDGE,
     {"--make=posix", "-l40", "x.c", "y.c"},
     "x.obj:\t\t\tx.c seventeen_bytes.h\n"
     "y.obj:\t\t\ty.c \\\n\t\t\t\teighteen___bytes.h\n",
     "",
     0},
    {"without --make, the backslash",
     EDGE,
     {"-l40", "x.c", "y.c"},
     "x.obj:\t\t\tx.c seventeen_bytes.h\n"
     "y.obj:\t\t\ty.c \\\n\t\t\t\teighteen___bytes.h\n",
     "",
     0},
    {"in force for the sources after it, also in a response file",
     {EDGE[1], EDGE[3], {"list.rsp", "--make=wmake\r\ny.c\r\n"}},
     {"-l40", "y.c", "@list.rsp", "--make=posix", "y.c"},
     "y.obj:\t\t\ty.c \\\n\t\t\t\teighteen___bytes.h\n"
     "y.obj:\t\t\ty.c &\n\t\t\t\teighteen___bytes.h\n"
     "y.obj:\t\t\ty.c \\\n\t\t\t\teighteen___bytes.h\n",
     "",
     0},
    // The rule options.
    {"wmake with every rule option: the empty rules under .NOCHECK, each "
     "with @%null",
     {{"w.c", "#include \"m.h\"\n#include \"gone.h\"\n"}, {"m.h", ""}},
     {"--make=wmake", "--phony-headers", "--target-prefix=obj\\",
      "--object-ext=.o", "-l20", "w.c"},
     "obj\\w.o:\t\tw.c &\n\t\t\t\tm.h &\n\t\t\t\tgone.h\n"
     ".NOCHECK\nm.h:\n\t@%null\ngone.h:\n\t@%null\n",
     "incsift: Warning: can't open 'gone.h'\n",
     0},
    {"wmake with --omit-missing: a header that is not there neither in the "
     "rule nor in an empty rule",
     {{"w.c", "#include \"m.h\"\n#include \"gone.h\"\n"}, {"m.h", ""}},
     {"--make=wmake", "--phony-headers", "--omit-missing", "w.c"},
     "w.obj:\t\t\tw.c m.h\n.NOCHECK\nm.h:\n\t@%null\n",
     "incsift: Warning: can't open 'gone.h'\n",
     0},
    {"wmake: no .NOCHECK without an empty rule",
     {{"w.c", ""}},
     {"--make=wmake", "--phony-headers", "w.c"},
     "w.obj:\t\t\tw.c\n",
     "",
     0},
    {"the empty rules take the last --make",
     {{"w.c", "#include \"m.h\"\n"}, {"m.h", ""}},
     {"--phony-headers", "w.c", "--make=wmake"},
     "w.obj:\t\t\tw.c m.h\n.NOCHECK\nm.h:\n\t@%null\n",
     "",
     0},
    {"wmake with --dos-names: the paths found, with /",
     {{"MAIN.C", "#include \"INC\\DEFS.H\"\r\n#include \"Gone.h\"\r\n"},
      {"inc/defs.h", ""}},
     {"--make=wmake", "--dos-names", "--phony-headers", "-l20", "MAIN.C"},
     "MAIN.OBJ:\t\tMAIN.C &\n\t\t\t\tinc/defs.h &\n\t\t\t\tGone.h\n"
     ".NOCHECK\ninc/defs.h:\n\t@%null\nGone.h:\n\t@%null\n",
     "incsift: Warning: can't open 'Gone.h'\n",
     0,
     e2e::CAPTURED,
     true},
    // The names it refuses.
    {"an unknown make ends the run before the sources behind it",
     EDGE,
     {"x.c", "--make=nmake", "y.c"},
     "x.obj:\t\t\tx.c seventeen_bytes.h\n",
     "Unknown make: 'nmake' (posix or wmake)\n",
     1},
    {"no name at all",
     EDGE,
     {"--make=", "x.c"},
     "",
     "Unknown make: '' (posix or wmake)\n",
     1},
    {"names in another case are not known",
     EDGE,
     {"--make=WMAKE", "x.c"},
     "",
     "Unknown make: 'WMAKE' (posix or wmake)\n",
     1},
    {"a known name with more behind it is not known",
     EDGE,
     {"--make=wmakes", "x.c"},
     "",
     "Unknown make: 'wmakes' (posix or wmake)\n",
     1},
    {"an unknown make in a response file",
     {EDGE[0], EDGE[2], {"list.rsp", "--make=gnu\n"}},
     {"@list.rsp", "x.c"},
     "",
     "Unknown make: 'gnu' (posix or wmake)\n",
     1},
    {"--make without a value is an unknown option",
     EDGE,
     {"--make", "x.c"},
     "",
     "Unknown option: '--make'\n",
     1},
};

E2E_TABLE(MakeOption, Cases);

}  // namespace
