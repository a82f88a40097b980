// Reading sources and following their includes: both line matchers, the
// closure, missing files and failures part-way through.
#include <string>
#include <vector>

#include "runner.h"

using namespace std::string_literals;

namespace {

using e2e::Case;

// A source including h00.h to h39.h, each of them present: the list grows
// twice, and a second source clears it and grows it no further.
std::vector<e2e::File> FortyHeaders() {
  // The headers are added while the text of a.c is still being gathered in `source`, so a.c itself
  // can follow only after the loop. The order of the entries is free, since Run makes every file
  // before it starts the program.
  std::vector<e2e::File> files;
  std::string source;
  for (int i = 0; i < 40; i++) {
    // The padding keeps every number two digits wide: 7 gives h07.h and 12 gives h12.h. FortyRule
    // repeats this expression, so the two must change together or the expected line no longer
    // matches the files.
    std::string name =
        "h" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".h";
    // Each turn adds one line of 17 bytes, so a.c ends up with 680. The lines stand in the order
    // in which FortyRule lists the names.
    source += "#include \"" + name + "\"\n";
    // An empty header includes nothing further, so the closure is exactly these forty names. As
    // each of them can be opened, the row expects no warning.
    files.push_back({name, ""});
  }
  files.push_back({"a.c", source});
  // b.c shares one header with a.c. Names left over from a.c would show up in the rule of b.c, or
  // h00.h would be missing from it as already seen.
  files.push_back({"b.c", "#include \"h00.h\"\n"});
  return files;
}

// The rule expected for the a.c of FortyHeaders: the target, three tabs, the source and the names
// in the order of their includes. That makes 252 characters before the line end, all on one line,
// which is why the row passes -l0.
std::string FortyRule() {
  std::string rule = "a.obj:\t\t\ta.c";
  // The blank goes in front of each name, so the line ends in h39.h with no blank behind it.
  for (int i = 0; i < 40; i++)
    rule += " h" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".h";
  // The line end is part of the rule, so that the row can append the rule of b.c directly.
  return rule + "\n";
}

const Case Cases[] = {
    {"a typical run: a missing header is warned about and named",
     {{"main.c", "#include \"defs.h\"\r\n#include \"io.h\"\r\n"},
      {"defs.h", ""},
      {"io.h", "#include \"defs.h\"\n#include \"port.h\"\n"}},
     {"-l60", "main.c"},
     "main.obj:\t\tmain.c defs.h io.h port.h\n",
     "incsift: Warning: can't open 'port.h'\n",
     0},
    {"C directives that count",
     {{"a.c",
       "#include \"a.h\"\n"
       "  \t#include\t\"b.h\" /* comment */\n"
       "#include\"c.h\"\n"
       "#include \"my file.h\"\n"
       "/*\n#include \"in comment.h\"\n*/\n"
       "#if 0\n#include \"inactive.h\"\n#endif\n"},
      {"a.h", ""},
      {"b.h", ""},
      {"c.h", ""},
      {"my file.h", ""},
      {"in comment.h", ""},
      {"inactive.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h b.h c.h my file.h in comment.h inactive.h\n",
     "",
     0},
    {"C lines that are no directive",
     {{"a.c",
       "# include \"a.h\"\n#INCLUDE \"a.h\"\n#include <a.h>\n#include A_H\n"
       "#includes \"a.h\"\n#include \"a.h\n/* x */ #include \"a.h\"\n"},
      {"a.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"an empty C name",
     {{"a.c", "#include \"\"\n#include \"x.h\"\n"}, {"x.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c  x.h\n",
     "incsift: Warning: can't open ''\n",
     0},
    {"assembler directives",
     {{"boot.asm",
       "include a.inc ; comment\n"
       "\tINCLUDE b.inc\n"
       "INCLUDE c.inc;comment\n"
       "include \"d.inc\"\n"
       "includelib k.lib\n"
       "Include no.inc\n"
       "x: include no.inc\n"},
      {"a.inc", ""},
      {"b.inc", ""},
      {"c.inc", ""},
      {"lib", ""}},
     {"boot.asm"},
     "boot.obj:\t\tboot.asm a.inc b.inc c.inc \"d.inc\" lib\n",
     // The quotes belong to the name, so d.inc itself is not opened.
     "incsift: Warning: can't open '\"d.inc\"'\n",
     0},
    {"an empty assembler name",
     {{"x.s", "include\ninclude ; comment\n"}},
     {"x.s"},
     "x.obj:\t\t\tx.s \n",
     "incsift: Warning: can't open ''\n",
     0},
    {"breadth first, each file once",
     {{"a.c", "#include \"a.h\"\n#include \"b.h\"\n"},
      {"a.h", "#include \"c.h\"\n#include \"b.h\"\n"},
      {"b.h", "#include \"c.h\"\n"},
      {"c.h", "#include \"d.h\"\n"}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h b.h c.h d.h\n",
     "incsift: Warning: can't open 'd.h'\n",
     0},
    {"a cycle ends",
     {{"a.c", "#include \"a.h\"\n"},
      {"a.h", "#include \"b.h\"\n"},
      {"b.h", "#include \"a.h\"\n"}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h b.h\n",
     "",
     0},
    {"names differing in case are two names",
     {{"a.c", "#include \"a.h\"\n#include \"A.H\"\n"},
      {"a.h", "#include \"x.h\"\n"},
      {"A.H", "#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h A.H x.h y.h\n",
     "",
     0},
    {"the source included by its own header",
     {{"a.c", "#include \"a.h\"\n"}, {"a.h", "#include \"a.c\"\n"}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h a.c\n",
     "",
     0},
    {"names are opened as written, from the current directory",
     {{"src/a.c", "#include \"a.h\"\n#include \"src/b.h\"\n"},
      {"src/a.h", ""},
      {"src/b.h", ""}},
     {"src/a.c"},
     "src/a.obj:\t\tsrc/a.c a.h src/b.h\n",
     "incsift: Warning: can't open 'a.h'\n",
     0},
    {"a too-long line in an included file",
     {{"a.c", "#include \"a.h\"\n#include \"b.h\"\n"},
      {"a.h", "\r\n\r\n" + std::string(300, ' ') + "\r\n"},
      {"b.h", ""}},
     {"a.c"},
     "",
     "incsift: 'a.h' line 3 too long\n",
     1},
    {"a too-long line in the source",
     {{"a.c", std::string(255, 'x')}},
     {"a.c"},
     "",
     "incsift: 'a.c' line 1 too long\n",
     1},
    {"a 254-character last line without a line end fits",
     {{"a.c", "#include \"" + std::string(243, 'h') + "\""},
      {std::string(243, 'h'), ""}},
     {"-l0", "a.c"},
     "a.obj:\t\t\ta.c " + std::string(243, 'h') + "\n",
     "",
     0},
    {"a C source reads an assembler file with the C matcher",
     {{"a.c", "#include \"x.asm\"\n"},
      {"x.asm", "include no.inc\n#include \"yes.h\"\n"},
      {"yes.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c x.asm yes.h\n",
     "",
     0},
    {"an assembler source reads a header with the assembler matcher",
     {{"a.asm", "include x.h\n"},
      {"x.h", "#include \"no.h\"\ninclude yes.inc\n"},
      {"yes.inc", ""}},
     {"a.asm"},
     "a.obj:\t\t\ta.asm x.h yes.inc\n",
     "",
     0},
    {"a resource script uses the C matcher",
     {{"app.rc", "#include \"resource.h\"\r\n"}, {"resource.h", ""}},
     {"app.rc"},
     "app.res:\t\tapp.rc resource.h\n",
     "",
     0},
    {"an empty source", {{"a.c", ""}}, {"a.c"}, "a.obj:\t\t\ta.c\n", "", 0},
    {"a missing source",
     {},
     {"a.c", "b.c"},
     "",
     "incsift: Can't open 'a.c'\n",
     1},
    {"a directory as a source",
     {{"d.c", "", e2e::DIRECTORY}},
     {"d.c"},
     "",
     "incsift: Can't open 'd.c'\n",
     1},
    {"a directory named by an include",
     {{"a.c", "#include \"inc\"\n"}, {"inc", "", e2e::DIRECTORY}},
     {"a.c"},
     "a.obj:\t\t\ta.c inc\n",
     "incsift: Warning: can't open 'inc'\n",
     0},
    {"the second source fails after the first rule",
     {{"a.c", "#include \"x.h\"\n"},
      {"b.c", "#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", "\n\n" + std::string(255, 'y') + "\n"}},
     {"a.c", "b.c", "a.c"},
     "a.obj:\t\t\ta.c x.h\n",
     "incsift: 'y.h' line 3 too long\n",
     1},
    {"each source reads its closure anew",
     {{"a.c", "#include \"x.h\"\n"},
      {"b.c", "#include \"y.h\"\n"},
      {"x.h", "#include \"y.h\"\n"},
      {"y.h", "#include \"z.h\"\n"}},
     {"a.c", "b.c"},
     "a.obj:\t\t\ta.c x.h y.h z.h\nb.obj:\t\t\tb.c y.h z.h\n",
     "incsift: Warning: can't open 'z.h'\n"
     "incsift: Warning: can't open 'z.h'\n",
     0},
    {"DOS text: CR LF, a lone CR, Ctrl-Z",
     {{"a.c",
       "#include \"a.h\"\r\n#include \"b.h\"\r#include \"no.h\"\n"
       "#include \"c.h\"\r\n\x1a#include \"gone.h\"\r\n"},
      {"a.h", ""},
      {"b.h", ""},
      {"c.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c a.h b.h c.h\n",
     "",
     0},
    {"a closure that grows the list",
     FortyHeaders(),
     {"-l0", "a.c", "b.c"},
     FortyRule() + "b.obj:\t\t\tb.c h00.h\n",
     "",
     0},
    {"a NUL ends a line's text",
     {{"a.c", "#include \"a.h\0\"\n#include \"b.h\"\n"s}, {"b.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c b.h\n",
     "",
     0},
};

// Every row becomes a test of its own, named by CaseName, which turns all but letters and digits
// into '_': "a cycle ends" runs as a_cycle_ends. gtest wants these names unique within the suite,
// so two rows must differ in more than punctuation.
E2E_TABLE(Scanning, Cases);

}  // namespace
