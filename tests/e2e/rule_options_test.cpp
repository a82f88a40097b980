// The options that shape the rules for make: --phony-headers,
// --omit-missing, --target-prefix and --object-ext, alone, together and
// with --dos-names.
#include <string>
#include <vector>

#include "rule_tree.h"
#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

using rule_tree::A_RULE;
using rule_tree::B_RULE;
using rule_tree::GONE;
using rule_tree::TREE;

// The rule of a.c under --omit-missing: the names of A_RULE in their order, without gone.h, whose
// warning is still expected.
const std::string A_KEPT = "a.obj:\t\t\ta.c x.h y.h z.h\n";

// One source of every kind, each including one header.
const std::vector<File> KINDS = {{"src/main.c", "#include \"m.h\"\n"},
                                 {"MAIN.CPP", "#include \"m.h\"\n"},
                                 {"boot.asm", "include m.inc\n"},
                                 {"BOOT.S", "include m.inc\n"},
                                 {"app.rc", "#include \"m.h\"\n"},
                                 {"APP.RC", "#include \"m.h\"\n"},
                                 {"m.h", ""},
                                 {"m.inc", ""}};
// The order of the rules expected in the rows that use the list. It covers both kinds of target:
// --object-ext changes those of the C, C++ and assembler sources, while the resource scripts keep
// theirs, .res for app.rc and .RES for APP.RC. With --object-ext=.o MAIN.CPP gives MAIN.o, the
// extension being taken as written and not in the case of the source. A source added here needs a
// line in each of those rows.
const std::vector<std::string> KIND_NAMES = {
    "src/main.c", "MAIN.CPP", "boot.asm", "BOOT.S", "app.rc", "APP.RC"};

// Joins two lists, for files as well as for arguments. A braced list gives the compiler nothing to
// deduce T from, so the calls name it, as in With<File>(TREE, ...) and With<std::string>({...},
// KIND_NAMES). `front` is a copy, which leaves TREE unchanged for the other rows.
template <typename T>
std::vector<T> With(std::vector<T> front, const std::vector<T>& back) {
  // `back` goes behind, which keeps options ahead of the sources they govern. One row relies on it
  // with a source in its front part: src/main.c stands between --object-ext=.o and --object-ext=,
  // and so gives src/main.o first and plain src/main when KIND_NAMES brings it again.
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// main.c with five headers, for the wrapping.
const std::vector<File> WIDE = {
    {"main.c",
     "#include \"config.h\"\n#include \"strings.h\"\n#include \"memory.h\"\n"
     "#include \"platform.h\"\n#include \"version.h\"\n"},
    {"config.h", ""},
    {"strings.h", ""},
    {"memory.h", ""},
    {"platform.h", ""},
    {"version.h", ""}};

// Options take effect from where they stand, so a.c in front of --phony-headers adds no empty
// rule: b.c alone gives z.h and x.h, in its own order. Those rules are written even after a
// failure, for the sources done by then. The target counts in the wrapping as it is written.
// "build/objects/main.obj:" is 23 columns, already past column 16, so main.c follows without a tab
// and ends at 29; config.h would end at 38, one more than -l40 leaves for a name, and wraps.
// Behind "main.o:" it ends at 31 and stays.
const Case Cases[] = {
    // --phony-headers
    {"phony rules after the last rule, each name once, in the order first "
     "named",
     TREE,
     {"--phony-headers", "a.c", "b.c"},
     A_RULE + B_RULE + "x.h:\ngone.h:\ny.h:\nz.h:\n",
     GONE,
     0},
    {"phony names only of the rules after the option",
     TREE,
     {"a.c", "--phony-headers", "b.c"},
     A_RULE + B_RULE + "z.h:\nx.h:\n",
     GONE,
     0},
    {"phony rules also after a failure, for the rules written",
     TREE,
     {"--phony-headers", "b.c", "missing.c", "a.c"},
     B_RULE + "z.h:\nx.h:\n",
     "incsift: Can't open 'missing.c'\n",
     1},
    {"phony rules from a response file",
     With<File>(TREE, {{"list.rsp", "--phony-headers\r\nb.c\r\n"}}),
     {"@list.rsp"},
     B_RULE + "z.h:\nx.h:\n",
     "",
     0},
    {"no phony rule without included names",
     {{"a.c", ""}},
     {"--phony-headers", "a.c"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    // --omit-missing
    {"a missing header is left out and still warned about",
     TREE,
     {"--omit-missing", "a.c", "b.c"},
     A_KEPT + B_RULE,
     GONE,
     0},
    {"only for the sources after the option",
     TREE,
     {"a.c", "--omit-missing", "a.c"},
     A_RULE + A_KEPT,
     GONE + GONE,
     0},
    {"a missing header left out of the phony rules too",
     TREE,
     {"--omit-missing", "--phony-headers", "a.c", "b.c"},
     A_KEPT + B_RULE + "x.h:\ny.h:\nz.h:\n",
     GONE,
     0},
    {"a header missing for one source only is named by the next",
     {{"a.c", "#include \"x.h\"\n"},
      {"b.c", "#include \"x.h\"\n"},
      {"x.h", "#include \"sub.h\"\n"},
      {"sub.h", ""}},
     {"--omit-missing", "a.c", "b.c"},
     "a.obj:\t\t\ta.c x.h sub.h\nb.obj:\t\t\tb.c x.h sub.h\n",
     "",
     0},
    {"a directory named as a header is left out",
     {{"a.c", "#include \"d.h\"\n#include \"x.h\"\n"},
      {"d.h", "", e2e::DIRECTORY},
      {"x.h", ""}},
     {"--omit-missing", "a.c"},
     "a.obj:\t\t\ta.c x.h\n",
     "incsift: Warning: can't open 'd.h'\n",
     0},
    {"every name missing leaves the source alone",
     {{"a.c", "#include \"p.h\"\n#include \"q.h\"\n"}},
     {"--omit-missing", "-l2", "a.c"},
     "a.obj:\t\t\ta.c\n",
     "incsift: Warning: can't open 'p.h'\n"
     "incsift: Warning: can't open 'q.h'\n",
     0},
    {"left out of a wrapped rule: the wrapping counts the names written",
     {{"a.c", "#include \"gone.h\"\n#include \"x.h\"\n#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", ""}},
     {"--omit-missing", "-l2", "a.c"},
     "a.obj:\t\t\ta.c \\\n\t\t\t\tx.h \\\n\t\t\t\ty.h\n",
     GONE,
     0},
    // --target-prefix and --object-ext
    {"prefix and extension on every source kind", KINDS,
     With<std::string>({"--target-prefix=obj/", "--object-ext=.o"}, KIND_NAMES),
     "obj/src/main.o:\tsrc/main.c m.h\n"
     "obj/MAIN.o:\t\tMAIN.CPP m.h\n"
     "obj/boot.o:\t\tboot.asm m.inc\n"
     "obj/BOOT.o:\t\tBOOT.S m.inc\n"
     "obj/app.res:\tapp.rc m.h\n"
     "obj/APP.RES:\tAPP.RC m.h\n",
     "", 0},
    {"the extension alone, and an empty one", KINDS,
     With<std::string>({"--object-ext=.o", "src/main.c", "--object-ext="},
                       KIND_NAMES),
     "src/main.o:\t\tsrc/main.c m.h\n"
     "src/main:\t\tsrc/main.c m.h\n"
     "MAIN:\t\t\tMAIN.CPP m.h\n"
     "boot:\t\t\tboot.asm m.inc\n"
     "BOOT:\t\t\tBOOT.S m.inc\n"
     "app.res:\t\tapp.rc m.h\n"
     "APP.RES:\t\tAPP.RC m.h\n",
     "", 0},
    {"the prefix as it stands, backslash and blank included",
     {{"a.c", ""}},
     {"--target-prefix=OBJ\\", "a.c", "--target-prefix= x", "a.c",
      "--target-prefix=", "a.c"},
     "OBJ\\a.obj:\t\ta.c\n xa.obj:\t\ta.c\na.obj:\t\t\ta.c\n",
     "",
     0},
    {"a value with an equals sign in it",
     {{"a.c", ""}},
     {"--target-prefix=a=b/", "--object-ext==o", "a.c"},
     "a=b/a=o:\t\ta.c\n",
     "",
     0},
    {"a long prefix reaches the dependency column",
     {{"a.c", "#include \"x.h\"\n"}, {"x.h", ""}},
     {"--target-prefix=build/", "-t8", "a.c", "--target-prefix=obj/", "a.c"},
     "build/a.obj:\ta.c x.h\nobj/a.obj:\ta.c x.h\n",
     "",
     0},
    {"wrapping at -l40 counts the target as written",
     WIDE,
     {"-l40", "--object-ext=.o", "main.c", "--target-prefix=build/objects/",
      "--object-ext=.obj", "main.c"},
     "main.o:\t\t\tmain.c config.h \\\n"
     "\t\t\t\tstrings.h memory.h \\\n"
     "\t\t\t\tplatform.h version.h\n"
     "build/objects/main.obj:main.c \\\n"
     "\t\t\t\tconfig.h strings.h \\\n"
     "\t\t\t\tmemory.h platform.h \\\n"
     "\t\t\t\tversion.h\n",
     "",
     0},
    {"-l0 writes the rule on one line behind any prefix",
     WIDE,
     {"-l0", "--target-prefix=build/objects/", "--object-ext=.o", "main.c"},
     "build/objects/main.o:main.c config.h strings.h memory.h platform.h "
     "version.h\n",
     "",
     0},
    {"all together",
     TREE,
     {"--phony-headers", "--omit-missing", "--target-prefix=o/",
      "--object-ext=.o", "-l20", "a.c", "b.c"},
     "o/a.o:\t\t\ta.c \\\n\t\t\t\tx.h \\\n\t\t\t\ty.h \\\n\t\t\t\tz.h\n"
     "o/b.o:\t\t\tb.c \\\n\t\t\t\tz.h \\\n\t\t\t\tx.h\n"
     "x.h:\ny.h:\nz.h:\n",
     GONE,
     0},
    // Not these options
    {"a value option without its value",
     {},
     {"--target-prefix"},
     "",
     "Unknown option: '--target-prefix'\n",
     1},
    {"a word option with a value",
     {},
     {"--omit-missing=1"},
     "",
     "Unknown option: '--omit-missing=1'\n",
     1},
    {"option names are exact",
     {},
     {"--Object-ext=.o"},
     "",
     "Unknown option: '--Object-ext=.o'\n",
     1},
};

// The rows of DosCases are kept out of this table, as their test skips a host that is not POSIX
// before it runs anything.
E2E_TABLE(RuleOptions, Cases);

// With --dos-names the rules name, and the phony rules list, the files as
// found on disk; a name not found is left out as it is written.
const Case DosCases[] = {
    {"with --dos-names: phony names as found, a missing one left out",
     {{"A.C", "#include \"X.H\"\n#include \"Gone.h\"\n#include \"inc\\Y.H\"\n"},
      {"x.h", "#include \"inc/y.h\"\n"},
      {"inc/y.h", ""}},
     {"--dos-names", "--phony-headers", "--omit-missing", "--object-ext=.o",
      "--target-prefix=OBJ/", "A.C"},
     "OBJ/A.o:\t\tA.C x.h inc/y.h\nx.h:\ninc/y.h:\n",
     "incsift: Warning: can't open 'Gone.h'\n",
     0},
    {"with --dos-names: phony names of a missing header as written",
     {{"a.c", "#include \"X.H\"\n#include \"Gone.h\"\n"}, {"x.h", ""}},
     {"--dos-names", "--phony-headers", "a.c"},
     "a.obj:\t\t\ta.c x.h Gone.h\nx.h:\nGone.h:\n",
     "incsift: Warning: can't open 'Gone.h'\n",
     0},
};

// A suite of its own, so that the skip can come before the run, with the same Case rows as the
// table above. In the first row X.H is found as x.h, and inc\Y.H and the inc/y.h named in x.h are
// one file, so the rule and the empty rules name inc/y.h once. Gone.h matches nothing on disk:
// --omit-missing drops it there, while the second row, without that option, keeps it in the
// spelling of the source. Its warning is expected in both.
class RuleOptionsDos : public ::testing::TestWithParam<Case> {};
TEST_P(RuleOptionsDos, Run) {
  // Windows finds names as DOS does by itself; the rules then keep them
  // as written.
  SKIP_UNLESS_POSIX();
  // Has to follow the skip, or the row would be run and judged on Windows as well, where the names
  // expected here do not hold.
  e2e::Check(GetParam());
}
// ValuesIn makes one test of each row, named by e2e::CaseName. GoogleTest refuses two tests of the
// same name in a suite, so the rows of DosCases need names that differ.
INSTANTIATE_TEST_SUITE_P(Rows, RuleOptionsDos, ::testing::ValuesIn(DosCases),
                         e2e::CaseName);

}  // namespace
