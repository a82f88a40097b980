// --compiler-includes: include lines read as the compilers and assemblers
// read them, and each such line read as ever without the option.
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

const std::string NOT_OPENED = "incsift: Warning: can't open '";

std::vector<File> With(std::vector<File> files, const File& file) {
  files.push_back(file);
  return files;
}

// Every form, each with a file it names and one that it names in vain.
// types.h lies beside the source and in inc: an angle name is never opened
// as written, so only inc/types.h may be taken for <types.h>.
const std::vector<File> FORMS = {{"a.c",
                                  "#  include \"spaced.h\"\n"
                                  "#\tinclude \"gone.h\"\n"
                                  "#include <types.h>\n"
                                  "# include <stdio.h>\n"
                                  "#include <open.h\n"},
                                 {"b.asm",
                                  "INCLUDE 'ID_VL.EQU'\n"
                                  "include \"r.inc\"\n"
                                  "include 'gone.inc'\n"
                                  "include <macros.inc>\n"
                                  "include <dos.inc>\n"},
                                 {"spaced.h", ""},
                                 {"types.h", "#include \"beside.h\"\n"},
                                 {"inc/types.h", ""},
                                 {"ID_VL.EQU", ""},
                                 {"r.inc", ""},
                                 {"macros.inc", ""},
                                 {"inc/macros.inc", "include <types.h>\n"}};

// An angle name's own includes are read the same way, from the current
// directory as ever.
const std::vector<File> NESTED = {
    {"a.c", "#include <sys/x.h>\n"},
    {"inc/sys/x.h", "#include <y.h>\n#  include \"z.h\"\n#include \"w.h\"\n"},
    {"inc/y.h", "#include <sys/x.h>\n"},
    {"z.h", ""}};

// The upper-case tree of a DOS makefile: the names in the lines are not
// the names on disk.
const std::vector<File> UPPER = {
    {"a.c", "#  include \"DEFS.H\"\n#include <SYS\\TYPES.H>\n"},
    {"defs.h", ""},
    {"inc/sys/types.h", ""}};

// Sources enough for readers to have work, which share headers found in
// the search directory, quoted names behind blanks and a header found
// nowhere: the rules of one thread.
Case WithReaders() {
  Case c;
  c.name = "with readers beside the walk, the rules of one thread";
  c.args = {"--jobs=4", "--compiler-includes", "--include-dir=inc"};
  for (int i = 10; i < 40; i++) {
    const int h = i % 5, q = i % 3;
    const std::string source = "s" + std::to_string(i) + ".c";
    c.files.push_back({source, "#include <h" + std::to_string(h) +
                                   ".h>\n#  include \"q" + std::to_string(q) +
                                   ".h\"\n#include <dos.h>\n"});
    c.args.push_back(source);
    c.out += "s" + std::to_string(i) + ".obj:\t\t" + source + " inc/h" +
             std::to_string(h) + ".h q" + std::to_string(q) + ".h";
    if (h % 3 != q) c.out += " q" + std::to_string(h % 3) + ".h";
    c.out += "\n";
  }
  for (int h = 0; h < 5; h++)
    c.files.push_back(
        {"inc/h" + std::to_string(h) + ".h",
         "#include <dos.h>\n# include \"q" + std::to_string(h % 3) + ".h\"\n"});
  for (int q = 0; q < 3; q++)
    c.files.push_back({"q" + std::to_string(q) + ".h", "#include <dos.h>\n"});
  c.files.push_back({"dos.h", ""});
  return c;
}

const Case Cases[] = {
    {"without the option each line reads as ever",
     FORMS,
     {"a.c", "b.asm"},
     "a.obj:\t\t\ta.c\nb.obj:\t\t\tb.asm 'ID_VL.EQU' \"r.inc\" 'gone.inc' "
     "<macros.inc> <dos.inc>\n",
     NOT_OPENED + "'ID_VL.EQU''\n" + NOT_OPENED + "\"r.inc\"'\n" + NOT_OPENED +
         "'gone.inc''\n" + NOT_OPENED + "<macros.inc>'\n" + NOT_OPENED +
         "<dos.inc>'\n",
     0},
    {"quoted names follow blanks after the hash and lose their quotes in "
     "assembler; angle names are nowhere without search directories",
     FORMS,
     {"--compiler-includes", "a.c", "b.asm"},
     "a.obj:\t\t\ta.c spaced.h gone.h\n"
     "b.obj:\t\t\tb.asm ID_VL.EQU r.inc gone.inc\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "gone.inc'\n",
     0},
    {"angle names found in the search directories, and nowhere else",
     FORMS,
     {"--compiler-includes", "--include-dir=inc", "a.c", "b.asm"},
     "a.obj:\t\t\ta.c spaced.h gone.h inc/types.h\n"
     "b.obj:\t\t\tb.asm ID_VL.EQU r.inc gone.inc inc/macros.inc "
     "inc/types.h\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "gone.inc'\n",
     0},
    {"an angle name's includes are read the same way",
     NESTED,
     {"--include-dir=inc", "--compiler-includes", "a.c"},
     "a.obj:\t\t\ta.c inc/sys/x.h inc/y.h z.h w.h\n",
     NOT_OPENED + "w.h'\n",
     0},
    {"with --dos-names, as DOS finds the names in the directories",
     UPPER,
     {"--compiler-includes", "--dos-names", "--include-dir=INC", "a.c"},
     "a.obj:\t\t\ta.c defs.h inc/sys/types.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"and without it not",
     UPPER,
     {"--compiler-includes", "--include-dir=INC", "a.c"},
     "a.obj:\t\t\ta.c DEFS.H\n",
     NOT_OPENED + "DEFS.H'\n",
     0,
     e2e::CAPTURED,
     true},
    {"angle names from the root or a drive are not searched",
     {{"a.c", "#include </x.h>\n#include <\\x.h>\n#include <C:x.h>\n"},
      {"inc/x.h", ""},
      {"inc/\\x.h", ""},
      {"inc/C:x.h", ""}},
     {"--compiler-includes", "--include-dir=inc", "a.c"},
     "a.obj:\t\t\ta.c\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    // Each file is read once a way: what a header yields without the option
    // is not what it yields with it.
    {"in force for the sources after it, the same headers read again",
     FORMS,
     {"--include-dir=inc", "a.c", "--compiler-includes", "a.c", "b.asm"},
     "a.obj:\t\t\ta.c\na.obj:\t\t\ta.c spaced.h gone.h inc/types.h\n"
     "b.obj:\t\t\tb.asm ID_VL.EQU r.inc gone.inc inc/macros.inc "
     "inc/types.h\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "gone.inc'\n",
     0},
    {"a directory added later finds an angle name the list did not",
     FORMS,
     {"--compiler-includes", "a.c", "--include-dir=inc", "a.c"},
     "a.obj:\t\t\ta.c spaced.h gone.h\n"
     "a.obj:\t\t\ta.c spaced.h gone.h inc/types.h\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "gone.h'\n",
     0},
    {"in a response file",
     With(FORMS, {"list.rsp", "--compiler-includes\n--include-dir=inc\n"}),
     {"@list.rsp", "a.c"},
     "a.obj:\t\t\ta.c spaced.h gone.h inc/types.h\n",
     NOT_OPENED + "gone.h'\n",
     0},
    {"with the rule options, an angle name found nowhere is in no rule",
     FORMS,
     {"--compiler-includes", "--include-dir=inc", "--omit-missing",
      "--phony-headers", "--target-prefix=obj/", "--object-ext=.o", "a.c",
      "b.asm"},
     "obj/a.o:\t\ta.c spaced.h inc/types.h\n"
     "obj/b.o:\t\tb.asm ID_VL.EQU r.inc inc/macros.inc inc/types.h\n"
     "spaced.h:\ninc/types.h:\nID_VL.EQU:\nr.inc:\ninc/macros.inc:\n",
     NOT_OPENED + "gone.h'\n" + NOT_OPENED + "gone.inc'\n",
     0},
    WithReaders(),
    {"the option alone in its argument",
     FORMS,
     {"--compiler-includes=1", "a.c"},
     "",
     "Unknown option: '--compiler-includes=1'\n",
     1},
};

E2E_TABLE(CompilerIncludes, Cases);

}  // namespace
