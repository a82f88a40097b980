// --jobs: its values, and the files that threads reading ahead must leave
// to the walk (FIFOs, devices, files that cannot be opened) or must not
// keep it from opening (a low limit on open files).
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

const std::vector<File> A = {{"a.c", "#include \"x.h\"\n"}, {"x.h", ""}};
const std::string A_RULE = "a.obj:\t\t\ta.c x.h\n";

// A source whose includes are each of the kinds reading ahead passes over,
// between regular files.
std::vector<File> Among(const File& odd) {
  return {{"a.c", "#include \"b.h\"\n#include \"" + odd.path +
                      "\"\n#include \"c.h\"\n"},
          {"b.h", "#include \"d.h\"\n"},
          odd,
          {"c.h", ""},
          {"d.h", ""}};
}

// Eleven response files, each naming the next, hold eleven handles while
// the sources in the last are read; with the standard streams and the
// runner's log, a limit of 16 leaves one more for the walk, as on one
// thread, while seven readers would like to hold one each.
Case UnderALimit() {
  Case c;
  c.name = "a limit of 16 open files with seven readers";
  c.args = {"--jobs=8"};
  for (int i = 1; i <= 11; i++) {
    std::string next =
        i < 11 ? "@r" + std::to_string(i + 1) + ".rsp\n" : "s1.c\ns2.c\n";
    c.files.push_back({"r" + std::to_string(i) + ".rsp", next});
  }
  c.args.push_back("@r1.rsp");
  for (int s = 1; s <= 4; s++) {
    std::string source = "s" + std::to_string(s) + ".c", body, rule;
    rule = "s" + std::to_string(s) + ".obj:\t\t\t" + source;
    for (int h = 0; h < 6; h++) {
      std::string header = "h" + std::to_string(s * 3 + h) + ".h";
      body += "#include \"" + header + "\"\n";
      rule += " " + header;
    }
    c.files.push_back({source, body});
    c.out += rule + "\n";
    if (s > 2) c.args.push_back(source);
  }
  for (int h = 3; h < 18; h++)
    c.files.push_back({"h" + std::to_string(h) + ".h", "int x;\n"});
  c.posixOnly = true;
  c.openFiles = 16;
  return c;
}

// `bytes` bytes of lines of one character.
std::string Lines(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes / 2; i++) text += "x\n";
  return text;
}

// Two readers and a walk that comes to headers they are still reading:
// while it waits, it reads the next listed header ahead itself, into a
// buffer of its own that it frees once it has taken the bytes.
Case WalkWaitsForAReader() {
  Case c{"the walk waits for one of two readers",
         {},
         {"--jobs=3", "-l0", "a.c"},
         "",
         ""};
  std::string source, rule = "a.obj:\t\t\ta.c";
  // Headers of many short lines and no include: slow to look in, quick for
  // the walk to take.
  for (int i = 0; i < 40; i++) {
    std::string name = "h" + std::to_string(i) + ".h";
    source += "#include \"" + name + "\"\n";
    rule += " " + name;
    c.files.push_back({name, Lines((i % 4 + 1) * 50 * 1024)});
  }
  c.files.push_back({"a.c", source});
  c.out = rule + "\n";
  c.posixOnly = true;
  return c;
}

const Case Cases[] = {
    {"one thread", A, {"--jobs=1", "a.c"}, A_RULE, "", 0},
    {"many threads", A, {"--jobs=64", "a.c"}, A_RULE, "", 0},
    {"leading zeros", A, {"--jobs=007", "a.c"}, A_RULE, "", 0},
    {"the last count counts",
     A,
     {"--jobs=3", "a.c", "--jobs=1"},
     A_RULE,
     "",
     0},
    {"no threads", A, {"--jobs=0", "a.c"}, "", "Invalid job count: '0'\n", 1},
    {"not a number", A, {"--jobs=x", "a.c"}, "", "Invalid job count: 'x'\n", 1},
    {"no value", A, {"--jobs=", "a.c"}, "", "Invalid job count: ''\n", 1},
    {"too many", A, {"--jobs=65", "a.c"}, "", "Invalid job count: '65'\n", 1},
    {"a sign", A, {"--jobs=+2", "a.c"}, "", "Invalid job count: '+2'\n", 1},
    {"a blank", A, {"--jobs= 2", "a.c"}, "", "Invalid job count: ' 2'\n", 1},
    {"a count with more behind it",
     A,
     {"--jobs=2x", "a.c"},
     "",
     "Invalid job count: '2x'\n",
     1},
    {"without its value it is no option",
     A,
     {"--jobs", "a.c"},
     "",
     "Unknown option: '--jobs'\n",
     1},
    {"a wrong count ends the run where it stands",
     A,
     {"a.c", "--jobs=0", "a.c"},
     A_RULE,
     "Invalid job count: '0'\n",
     1},
    {"in a response file it is checked",
     {{"a.c", ""}, {"more.rsp", "a.c\n--jobs=x\na.c\n"}},
     {"@more.rsp"},
     "a.obj:\t\t\ta.c\n",
     "Invalid job count: 'x'\n",
     1},
    {"a named pipe that nobody writes, with readers",
     Among({"p.h", "", e2e::FIFO}),
     {"--jobs=8", "a.c"},
     "a.obj:\t\t\ta.c b.h p.h c.h d.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"a named pipe whose writer pauses, with readers",
     Among({"p.h", "#include \"e.h\"\n#include \"f.h\"\n", e2e::SLOW_FIFO}),
     {"--jobs=8", "a.c"},
     "a.obj:\t\t\ta.c b.h p.h c.h d.h e.h f.h\n",
     "incsift: Warning: can't open 'e.h'\nincsift: Warning: can't open 'f.h'\n",
     0,
     e2e::CAPTURED,
     true},
    {"a device that reads empty, with readers",
     Among({"p.h", "/dev/null", e2e::SYMLINK}),
     {"--jobs=8", "a.c"},
     "a.obj:\t\t\ta.c b.h p.h c.h d.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"a device without end, with readers",
     Among({"p.h", "/dev/zero", e2e::SYMLINK}),
     {"--jobs=8", "a.c"},
     "",
     "incsift: 'p.h' line 1 too long\n",
     1,
     e2e::CAPTURED,
     true},
    {"a directory, with readers",
     Among({"p.h", "", e2e::DIRECTORY}),
     {"--jobs=8", "a.c"},
     "a.obj:\t\t\ta.c b.h p.h c.h d.h\n",
     "incsift: Warning: can't open 'p.h'\n",
     0},
    {"a file that cannot be opened, with readers",
     Among({"p.h", "#include \"e.h\"\n", e2e::REGULAR, 0, 0}),
     {"--jobs=8", "a.c"},
     "a.obj:\t\t\ta.c b.h p.h c.h d.h\n",
     "incsift: Warning: can't open 'p.h'\n",
     0,
     e2e::CAPTURED,
     true,
     true},
    {"a source that cannot be opened, with readers",
     {{"a.c", "", e2e::REGULAR, 0, 0}, {"b.c", ""}},
     {"--jobs=8", "b.c", "a.c", "b.c"},
     "b.obj:\t\t\tb.c\n",
     "incsift: Can't open 'a.c'\n",
     1,
     e2e::CAPTURED,
     true,
     true},
    UnderALimit(),
    WalkWaitsForAReader(),
};

E2E_TABLE(Jobs, Cases);

}  // namespace
