// --long-lines: lines of any length read whole in sources, included files
// and response files; without the option, today's "too long".
#include <string>
#include <vector>

#include "runner.h"

using namespace std::string_literals;

namespace {

using e2e::Case;
using e2e::File;

// A line of `length` characters (line end not counted) that is an include
// of x.h: the blanks between the word and the name make up the length.
std::string LongInclude(std::size_t length) {
  std::string head = "#include", tail = "\"x.h\"";
  return head + std::string(length - head.size() - tail.size(), ' ') + tail;
}

// A comment line of `length` characters.
std::string LongComment(std::size_t length) {
  return "/*" + std::string(length - 4, '-') + "*/";
}

struct Place {
  const char* name;
  // The files for a long line of `length` characters ended by `end`, with
  // `rest` behind it; the arguments are "@list.rsp".
  std::vector<File> (*files)(std::size_t length, const std::string& end,
                             const std::string& rest);
  const char* tooLong;  // the file named by "too long" without the option
};

const Place PLACES[] = {
    {"a source",
     [](std::size_t length, const std::string& end, const std::string& rest) {
       return std::vector<File>{
           {"list.rsp", "a.c\n"},
           {"a.c", LongComment(length) + end + LongInclude(length) + end +
                       "#include \"y.h\"" + end + rest},
           {"x.h", ""},
           {"y.h", ""}};
     },
     "a.c"},
    {"an included file",
     [](std::size_t length, const std::string& end, const std::string& rest) {
       return std::vector<File>{
           {"list.rsp", "a.c\n"},
           {"a.c", "#include \"h.h\"\n"},
           {"h.h", LongComment(length) + end + LongInclude(length) + end +
                       "#include \"y.h\"" + end + rest},
           {"x.h", ""},
           {"y.h", ""}};
     },
     "h.h"},
    {"a response file",
     [](std::size_t length, const std::string& end, const std::string& rest) {
       // Leading blanks are skipped: the long line names a.c.
       return std::vector<File>{
           {"list.rsp",
            std::string(length - 3, ' ') + "a.c" + end + "b.c" + end + rest},
           {"a.c", "#include \"x.h\"\n"},
           {"b.c", "#include \"y.h\"\n"},
           {"x.h", ""},
           {"y.h", ""}};
     },
     "list.rsp"},
};

// What each place gives when its long lines are read: a source with x.h
// and y.h (an included file adds h.h in front), or two sources.
std::string Rules(const std::string& place) {
  if (place == "a source") return "a.obj:\t\t\ta.c x.h y.h\n";
  if (place == "an included file") return "a.obj:\t\t\ta.c h.h x.h y.h\n";
  return "a.obj:\t\t\ta.c x.h\nb.obj:\t\t\tb.c y.h\n";
}

std::vector<Case> LongLineCases() {
  // Behind a Ctrl-Z nothing is read: a source there would fail the run.
  const std::string behindCtrlZ =
      "\x1a"
      "gone.c\n#include \"gone.h\"\n";
  std::vector<Case> cases;
  for (const Place& place : PLACES) {
    for (std::size_t length : {300u, 100000u}) {
      for (bool crlf : {false, true}) {
        std::string end = crlf ? "\r\n" : "\n";
        std::string rest = crlf ? behindCtrlZ : "";
        std::string what = std::string(place.name) + ", " +
                           std::to_string(length) + " characters" +
                           (crlf ? ", CR LF and Ctrl-Z" : "");
        std::vector<File> files = place.files(length, end, rest);
        cases.push_back({what,
                         files,
                         {"--long-lines", "@list.rsp"},
                         Rules(place.name),
                         "",
                         0});
        cases.push_back({what + ", without the option",
                         files,
                         {"@list.rsp"},
                         "",
                         "incsift: '"s + place.tooLong + "' line 1 too long\n",
                         1});
      }
    }
  }
  return cases;
}

E2E_TABLE(LongLines, LongLineCases());

const std::string LONG = std::string(300, 'z');

const Case Cases[] = {
    {"a long include name",
     {{"a.c", "#include \"" + LONG + ".h\"\n"}},
     {"--long-lines", "-l0", "a.c"},
     "a.obj:\t\t\ta.c " + LONG + ".h\n",
     "incsift: Warning: can't open '" + LONG + ".h'\n",
     0},
    {"a NUL ends a long line's text",
     {{"a.c", "#include \"x.h\"\0"s + LONG + "#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", ""}},
     {"--long-lines", "a.c"},
     "a.obj:\t\t\ta.c x.h\n",
     "",
     0},
    {"a lone CR ends a long line's text, where the short rule splits it",
     {{"a.c",
       "#include \"x.h\"\r" + std::string(240, 'z') + "#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", ""}},
     {"--long-lines", "a.c"},
     "a.obj:\t\t\ta.c x.h\n",
     "",
     0},
    {"the short rule reads behind the 255th character as the next line",
     {{"a.c",
       "#include \"x.h\"\r" + std::string(240, 'z') + "#include \"y.h\"\n"},
      {"x.h", ""},
      {"y.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c x.h y.h\n",
     "",
     0},
    {"in force only for the sources after it",
     {{"a.c", LongComment(300) + "\n"}, {"b.c", LongComment(300) + "\n"}},
     {"--long-lines", "a.c", "b.c"},
     "a.obj:\t\t\ta.c\nb.obj:\t\t\tb.c\n",
     "",
     0},
    {"not in force before it",
     {{"a.c", LongComment(300) + "\n"}, {"b.c", ""}},
     {"a.c", "--long-lines", "b.c"},
     "",
     "incsift: 'a.c' line 1 too long\n",
     1},
    {"in a response file, for its later lines",
     {{"list.rsp", "--long-lines\n" + std::string(300, ' ') + "a.c\n"},
      {"a.c", LongComment(300) + "\n"}},
     {"@list.rsp"},
     "a.obj:\t\t\ta.c\n",
     "",
     0},
    {"with --dos-names",
     {{"a.c", LongInclude(300) + "\n"}, {"X.H", ""}},
     {"--dos-names", "--long-lines", "a.c"},
     "a.obj:\t\t\ta.c X.H\n",
     "",
     0,
     e2e::CAPTURED,
     true},
};

E2E_TABLE(LongLinesRules, Cases);

}  // namespace
