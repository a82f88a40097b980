#include "edge_rows.h"

#include <cctype>
#include <cstdio>

namespace edge {

namespace {

const std::string RULE_PREFIX = "a.obj:\t\t\ta.c";  // the defaults, a.c
const std::string WRAP = " \\\n\t\t\t\t";           // a continuation line
const std::size_t STAGE = 16384;                    // the rule writer's stage

// `bytes` bytes of comment lines, none longer than 100 bytes.
std::string Padding(std::size_t bytes) {
  std::string text;
  while (bytes > 100) {
    text += "//" + std::string(97, 'p') + "\n";
    bytes -= 100;
  }
  if (bytes >= 3)
    text += "//" + std::string(bytes - 3, 'p') + "\n";
  else if (bytes == 2)
    text += " \n";
  else if (bytes == 1)
    text += "\n";
  return text;
}

std::size_t Lines(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

std::string TooLong(const std::string& file, std::size_t line) {
  return "incsift: '" + file + "' line " + std::to_string(line) + " too long\n";
}

// The rule of a.c with `names`, every one on a line of its own (-l2).
std::string RuleOfLines(const std::vector<std::string>& names,
                        const std::string& prefix = RULE_PREFIX) {
  std::string rule = prefix;
  for (const std::string& name : names) rule += WRAP + name;
  return rule + "\n";
}

// The rule of a.c with `names` on its one line (-l0).
std::string RuleOnOneLine(const std::vector<std::string>& names,
                          const std::string& prefix = RULE_PREFIX) {
  std::string rule = prefix;
  for (const std::string& name : names) rule += " " + name;
  return rule + "\n";
}

std::string Includes(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += IncludeLine(name);
  return text;
}

std::string Warnings(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += CantOpen(name);
  return text;
}

// "00000.h" on: `count` names of seven bytes.
std::vector<std::string> Numbered(int count, int first = 0) {
  std::vector<std::string> names;
  char name[16];
  for (int i = first; i < first + count; i++) {
    std::snprintf(name, sizeof name, "%05d.h", i);
    names.push_back(name);
  }
  return names;
}

// An include line of `length` characters in front of `ending`, alone in
// a.c, read by the 256-byte rule.
Row LineRow(std::size_t length, const std::string& ending, bool fits,
            const std::string& shown) {
  std::string name = NameOfLength(length - 11, static_cast<int>(length));
  Row row{"a line of " + std::to_string(length) + " characters " + shown,
          {{"a.c", IncludeLine(name).substr(0, length) + ending}},
          {"-l0", "a.c"},
          "",
          ""};
  if (fits) {
    row.out = RuleOnOneLine({name});
    row.err = CantOpen(name);
  } else {
    row.err = TooLong("a.c", 1);
    row.status = 1;
  }
  return row;
}

void AddLineRows(std::vector<Row>* rows) {
  rows->push_back(LineRow(253, "\n", true, "and a LF"));
  rows->push_back(LineRow(254, "\n", true, "and a LF"));
  rows->push_back(LineRow(255, "\n", false, "and a LF"));
  rows->push_back(LineRow(256, "\n", false, "and a LF"));
  rows->push_back(LineRow(253, "\r\n", true, "and a CR LF"));
  rows->push_back(LineRow(254, "\r\n", true, "and a CR LF"));
  rows->push_back(LineRow(255, "\r\n", false, "and a CR LF"));
  rows->push_back(LineRow(254, "", true, "at the end of the data"));
  rows->push_back(LineRow(255, "", false, "at the end of the data"));
  rows->push_back(LineRow(254, "\x1a", true, "and a Ctrl-Z"));
  rows->push_back(LineRow(255, "\x1a", false, "and a Ctrl-Z"));
  // The CR LF is one line end, the line behind it line 2.
  Row counted = LineRow(254, "\r\n" + std::string(300, 'x') + "\n", false,
                        "and a CR LF, then one too long");
  counted.err = TooLong("a.c", 2);
  rows->push_back(counted);
}

// An include line placed so that the byte `at` of the file is its LF (or
// its CR, with `crlf`), behind comment lines; the host reads 8,192 bytes
// at a time.
Row BlockRow(const std::string& shown, std::size_t at, std::size_t length,
             bool crlf, bool fits) {
  std::string name = NameOfLength(length - 11, static_cast<int>(at));
  std::string padding = Padding(at - length);
  std::string line = IncludeLine(name).substr(0, length);
  Row row{shown,
          {{"a.c",
            padding + line + (crlf ? "\r\n" : "\n") + IncludeLine("next.h")}},
          {"-l0", "a.c"},
          "",
          ""};
  if (fits) {
    row.out = RuleOnOneLine({name, "next.h"});
    row.err = CantOpen(name) + CantOpen("next.h");
  } else {
    row.err = TooLong("a.c", Lines(padding) + 1);
    row.status = 1;
  }
  return row;
}

void AddBlockRows(std::vector<Row>* rows) {
  rows->push_back(
      BlockRow("a LF as the last byte of a block", 8191, 20, false, true));
  rows->push_back(
      BlockRow("a LF as the first byte of a block", 8192, 20, false, true));
  rows->push_back(
      BlockRow("a LF as the second byte of a block", 8193, 20, false, true));
  rows->push_back(
      BlockRow("a CR LF pair split between two blocks", 8191, 20, true, true));
  rows->push_back(BlockRow("a CR LF pair as the first bytes of a block", 8192,
                           20, true, true));
  rows->push_back(BlockRow("a line of 254 characters across two blocks", 8192,
                           254, false, true));
  rows->push_back(
      BlockRow("a line of 254 characters and a CR LF across two "
               "blocks",
               8191, 254, true, true));
  Row counted = BlockRow(
      "a line of 254 characters and a CR LF across two "
      "blocks, then one too long",
      8191, 254, true, false);
  counted.files[0].second += std::string(300, 'x') + "\n";
  counted.err = TooLong("a.c", Lines(Padding(8191 - 254)) + 3);
  rows->push_back(counted);
  rows->push_back(BlockRow("a line of 255 characters across two blocks", 8192,
                           255, false, false));
  rows->push_back(BlockRow("a line of 255 characters ending a block", 8191, 255,
                           false, false));
  // The data ends at a Ctrl-Z in either block.
  const std::string z = IncludeLine("z.h");
  rows->push_back(
      {"a Ctrl-Z as the last byte of a block",
       {{"a.c", Padding(8191 - z.size()) + z + "\x1a" + IncludeLine("gone.h")}},
       {"-l0", "a.c"},
       RuleOnOneLine({"z.h"}),
       CantOpen("z.h")});
  rows->push_back(
      {"a Ctrl-Z as the first byte of a block",
       {{"a.c", Padding(8192 - z.size()) + z + "\x1a" + IncludeLine("gone.h")}},
       {"-l0", "a.c"},
       RuleOnOneLine({"z.h"}),
       CantOpen("z.h")});
}

// With --long-lines: an include line of `length` characters, whose name
// ends up in the rule.
Row WholeLineRow(std::size_t length) {
  std::string name = NameOfLength(length - 11, static_cast<int>(length));
  return {"a whole line of " + std::to_string(length) + " characters",
          {{"a.c", IncludeLine(name) + IncludeLine("next.h")}},
          {"--long-lines", "-l0", "a.c"},
          RuleOnOneLine({name, "next.h"}),
          CantOpen(name) + CantOpen("next.h")};
}

void AddWholeLineRows(std::vector<Row>* rows) {
  const std::size_t lengths[] = {255,  256,  511,  512,  513,  1023,
                                 1024, 1025, 4096, 8191, 8192, 8193};
  for (std::size_t length : lengths) rows->push_back(WholeLineRow(length));
  // One file, lines growing and shrinking: the buffer grown for one line is
  // used for the next.
  std::vector<std::string> names;
  for (std::size_t length : {255, 256, 512, 1024, 1025, 4096, 1023, 511, 20})
    names.push_back(NameOfLength(length - 11, static_cast<int>(length) + 1));
  rows->push_back({"whole lines of every length in one file",
                   {{"a.c", Includes(names)}},
                   {"--long-lines", "-l0", "a.c"},
                   RuleOnOneLine(names),
                   Warnings(names)});
  // What stands behind a CR is read past, not kept, however long, into
  // the next block.
  std::string kept = NameOfLength(1024 - 11, 7);
  rows->push_back(
      {"a whole line of 1,024 characters and 9,000 behind its CR",
       {{"a.c", IncludeLine(kept).substr(0, 1024) + "\r" +
                    std::string(9000, 'q') + "\n" + IncludeLine("next.h")}},
       {"--long-lines", "-l0", "a.c"},
       RuleOnOneLine({kept, "next.h"}),
       CantOpen(kept) + CantOpen("next.h")});
  rows->push_back(
      {"a whole line cut at its CR, its closing quote 9,000 bytes "
       "behind",
       {{"a.c", "#include \"cut.h\r" + std::string(9000, 'q') + "\"\n" +
                    IncludeLine("next.h")}},
       {"--long-lines", "-l0", "a.c"},
       RuleOnOneLine({"next.h"}),
       CantOpen("next.h")});
}

// The memo keeps the names' texts in chunks of 65,536 bytes, each text
// with its NUL, a.c's first: 268 names of 243 bytes and one of `last`
// bytes, then z.h.
Row ChunkRow(std::size_t last, const std::string& shown) {
  std::vector<std::string> names;
  for (int i = 0; i < 268; i++) names.push_back(NameOfLength(243, i));
  names.push_back(NameOfLength(last, 999));
  names.push_back("z.h");
  return {"names that " + shown + " a text chunk",
          {{"a.c", Includes(names)}},
          {"-l2", "a.c"},
          RuleOfLines(names),
          Warnings(names)};
}

Row ChunkOfOneName(std::size_t length, const std::string& shown) {
  std::string name = NameOfLength(length, 5);
  return {"a name that " + shown + " a text chunk",
          {{"a.c", IncludeLine(name) + IncludeLine("z.h")}},
          {"--long-lines", "-l2", "a.c"},
          RuleOfLines({name, "z.h"}),
          CantOpen(name) + CantOpen("z.h")};
}

void AddChunkRows(std::vector<Row>* rows) {
  rows->push_back(ChunkRow(138, "leave one byte of"));
  rows->push_back(ChunkRow(139, "fill"));
  rows->push_back(ChunkRow(140, "are one byte too long for"));
  rows->push_back(ChunkOfOneName(65530, "leaves one byte of"));
  rows->push_back(ChunkOfOneName(65531, "fills"));
  rows->push_back(ChunkOfOneName(65532, "is one byte too long for"));
  rows->push_back(ChunkOfOneName(65535, "alone fills"));
  rows->push_back(ChunkOfOneName(65536, "alone is one byte too long for"));
}

// With --long-lines -l0: one name of `length` bytes, staged with the 12
// bytes in front of it, its blank and the newline.
Row StagedName(std::size_t length) {
  std::string name = NameOfLength(length, 3);
  return {"a rule of " + std::to_string(length + 14) + " bytes, one name of " +
              std::to_string(length),
          {{"a.c", IncludeLine(name)}},
          {"--long-lines", "-l0", "a.c"},
          RuleOnOneLine({name}),
          CantOpen(name)};
}

// -l0: `count` names of seven bytes on one line.
Row StagedNames(int count) {
  std::vector<std::string> names = Numbered(count);
  return {"a rule of " + std::to_string(count) + " names of seven bytes",
          {{"a.c", Includes(names)}},
          {"-l0", "a.c"},
          RuleOnOneLine(names),
          Warnings(names)};
}

// -l0: 2,046 names of seven bytes leave the stage 4 bytes (16,380 of its
// 16,384 taken, with the 12 in front), then a name of `length` bytes and one
// of 100 that makes the rule too long to go to the stage in one piece.
Row StageRoomRow(std::size_t length) {
  std::vector<std::string> names = Numbered(2046);
  names.push_back(std::string("abcdefgh").substr(0, length));
  names.push_back(NameOfLength(100, 9));
  return {"a name of " + std::to_string(length) +
              " bytes where the stage has 4 bytes left",
          {{"a.c", Includes(names)}},
          {"-l0", "a.c"},
          RuleOnOneLine(names),
          Warnings(names)};
}

// Four rules, of a.c to d.c, of 16,384 bytes each, and the last of them
// `extra` bytes longer: the host's output buffer holds 65,536.
Row OutputBufferRow(int extra, const std::string& shown) {
  Row row{"rules that " + shown + " the output buffer",
          {},
          {"--long-lines", "-l0"},
          "",
          ""};
  for (int i = 0; i < 5; i++) {
    std::string source(1, static_cast<char>('a' + i));
    std::string prefix = source + ".obj:\t\t\t" + source + ".c";
    row.args.push_back(source + ".c");
    if (i == 4) {
      row.files.push_back({source + ".c", ""});
      row.out += prefix + "\n";
      break;
    }
    std::string name = NameOfLength(16370 + (i == 3 ? extra : 0), 40 + i);
    row.files.push_back({source + ".c", IncludeLine(name)});
    row.out += RuleOnOneLine({name}, prefix);
    row.err += CantOpen(name);
  }
  return row;
}

void AddOutputRows(std::vector<Row>* rows) {
  for (std::size_t length : {16369, 16370, 16371, 16383, 16384, 16385})
    rows->push_back(StagedName(length));
  for (int count : {2046, 2047, 2048, 2049})
    rows->push_back(StagedNames(count));
  for (std::size_t length : {3, 4, 5}) rows->push_back(StageRoomRow(length));
  // A name the stage cannot hold goes to the output on its own: as long as
  // the output buffer, one byte under and one over.
  for (std::size_t length : {65535, 65536, 65537}) {
    rows->push_back(StagedName(length));
    rows->back().name = "a name of " + std::to_string(length) +
                        " bytes beside the output buffer's 65,536";
  }
  rows->push_back(OutputBufferRow(-1, "come one byte short of"));
  rows->push_back(OutputBufferRow(0, "fill"));
  rows->push_back(OutputBufferRow(1, "are one byte too long for"));
}

// -l0: names of 8 to 32 bytes are copied into the stage while it has more
// than 32 bytes left. Names of 16 to 32 bytes fill it to leave `left`
// bytes, then come two of 32 bytes and one of 8.
Row FittedStageRow(std::size_t left) {
  std::vector<std::size_t> lengths;
  std::size_t rest = STAGE - RULE_PREFIX.size() - left;
  for (; rest > 66; rest -= 33) lengths.push_back(32);
  lengths.push_back(rest / 2 - 1);
  lengths.push_back(rest - rest / 2 - 1);
  for (std::size_t length : {32, 32, 8}) lengths.push_back(length);
  std::vector<std::string> names;
  for (std::size_t length : lengths)
    names.push_back(NameOfLength(length, static_cast<int>(names.size()) + 1));
  return {"names of 8 to 32 bytes where the stage has " + std::to_string(left) +
              " bytes left",
          {{"a.c", Includes(names)}},
          {"-l0", "a.c"},
          RuleOnOneLine(names),
          Warnings(names)};
}

void AddFittedStageRows(std::vector<Row>* rows) {
  for (std::size_t left : {31, 32, 33}) rows->push_back(FittedStageRow(left));
}

// Names of 0 to 17 bytes: the rule writer copies those of 8 to 16 bytes in
// two words.
void AddCopyRows(std::vector<Row>* rows) {
  const std::string letters = "abcdefghijklmnopq";
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t length = 1; length <= 17; length++) {
    names.push_back(letters.substr(0, length));
    files.push_back({names.back(), ""});
  }
  std::vector<std::string> withEmpty = names;
  withEmpty.insert(withEmpty.begin() + 7, "");
  files.push_back({"a.c", Includes(withEmpty)});
  rows->push_back({"names of 0 to 17 bytes on one line",
                   files,
                   {"-l0", "a.c"},
                   RuleOnOneLine(withEmpty),
                   CantOpen("")});

  // Names of the same length that differ in their first or last byte only
  // are different names; each is listed once, however often it is met.
  std::vector<std::string> twins;
  for (std::size_t length = 7; length <= 17; length++) {
    std::string name = letters.substr(0, length);
    std::string last = name, first = name;
    last.back() = 'Z';
    first.front() = 'Z';
    for (const std::string& twin : {name, last, first}) twins.push_back(twin);
  }
  std::string source = Includes(twins) + Includes(twins);
  rows->push_back({"names of 7 to 17 bytes that differ in one byte",
                   {{"a.c", source}},
                   {"-l0", "a.c"},
                   RuleOnOneLine(twins),
                   Warnings(twins)});

  // Wrapped at 80: names that stay on their line are copied into the
  // stage, the first of a continuation line is written on its own.
  std::vector<std::pair<std::string, std::string>> wrappedFiles;
  std::vector<std::string> wrapped;
  for (std::size_t length = 7; length <= 17; length++) {
    wrapped.push_back(letters.substr(0, length));
    wrappedFiles.push_back({wrapped.back(), ""});
  }
  wrappedFiles.push_back({"a.c", Includes(wrapped)});
  rows->push_back({"names of 7 to 17 bytes wrapped at 80 columns",
                   wrappedFiles,
                   {"a.c"},
                   "a.obj:\t\t\ta.c abcdefg abcdefgh abcdefghi abcdefghij "
                   "abcdefghijk \\\n"
                   "\t\t\t\tabcdefghijkl abcdefghijklm abcdefghijklmn "
                   "abcdefghijklmno \\\n"
                   "\t\t\t\tabcdefghijklmnop abcdefghijklmnopq\n",
                   ""});
}

// The list grows 16 names at a time, up to 16,368.
Row ListRow(int count) {
  std::vector<std::string> names = Numbered(count);
  Row row{"a list of " + std::to_string(count) + " names",
          {{"a.c", Includes(names)}},
          {"-l2", "a.c"},
          "",
          ""};
  if (count <= 16368) {
    row.out = RuleOfLines(names);
    row.err = Warnings(names);
  } else {
    row.err = "Out of memory\n";
    row.status = 1;
  }
  return row;
}

// s1.c includes h.h, which includes `yields` names (p.h first, with
// `withP`); s2.c includes `before` (p.h, or nothing) and h.h, whose
// kept reading is replayed into a list that may have to grow for it.
Row ReplayRow(const std::string& shown, int yields, bool withP, bool pBefore) {
  std::vector<std::string> names = Numbered(withP ? yields - 1 : yields, 1);
  if (withP) names.insert(names.begin(), "p.h");
  std::vector<std::string> missing = Numbered(withP ? yields - 1 : yields, 1);
  Row row{"a replay that " + shown,
          {{"s1.c", IncludeLine("h.h")},
           {"s2.c", (pBefore ? IncludeLine("p.h") : "") + IncludeLine("h.h")},
           {"h.h", Includes(names)},
           {"p.h", ""}},
          {"-l2", "s1.c", "s2.c"},
          "",
          ""};
  std::vector<std::string> first = {"h.h"};
  first.insert(first.end(), names.begin(), names.end());
  std::vector<std::string> second;
  if (pBefore) second.push_back("p.h");
  second.push_back("h.h");
  for (const std::string& name : names)
    if (!(pBefore && name == "p.h")) second.push_back(name);
  row.out = RuleOfLines(first, "s1.obj:\t\t\ts1.c") +
            RuleOfLines(second, "s2.obj:\t\t\ts2.c");
  row.err = Warnings(missing) + Warnings(missing);
  return row;
}

void AddListRows(std::vector<Row>* rows) {
  for (int count : {15, 16, 17, 31, 32, 33, 16367, 16368, 16369})
    rows->push_back(ListRow(count));
  // After s1.c the array has 16 entries.
  rows->push_back(ReplayRow("leaves the list one entry", 14, false, false));
  rows->push_back(ReplayRow("fills the list", 15, false, false));
  rows->push_back(ReplayRow("overruns the list by one name", 15, false, true));
  rows->push_back(
      ReplayRow("offers a listed name where the list is full", 15, true, true));
  rows->push_back(ReplayRow("offers a listed name where the list has room", 14,
                            true, true));

  // At the last name: s1.c's list is full, s2.c's replay fills it again,
  // s3.c's replay needs one name more.
  std::vector<std::string> names = Numbered(16367);
  std::vector<std::string> first = {"h.h"};
  first.insert(first.end(), names.begin(), names.end());
  rows->push_back({"replays at the list's last name",
                   {{"s1.c", IncludeLine("h.h")},
                    {"s2.c", IncludeLine("h.h")},
                    {"s3.c", IncludeLine("p.h") + IncludeLine("h.h")},
                    {"h.h", Includes(names)},
                    {"p.h", ""}},
                   {"-l2", "s1.c", "s2.c", "s3.c", "s4.c"},
                   RuleOfLines(first, "s1.obj:\t\t\ts1.c") +
                       RuleOfLines(first, "s2.obj:\t\t\ts2.c"),
                   Warnings(names) + Warnings(names) + "Out of memory\n",
                   1});
}

// s1.c and s2.c include the same `count` headers, each of which includes
// x.h: s2.c's walk replays them, the yields of up to 64 at a time in one
// call.
Row ReplayedRunsRow(int count) {
  std::vector<std::string> names = Numbered(count);
  Row row{"a replay of " + std::to_string(count) + " files in a row that " +
              "each include one",
          {{"s1.c", Includes(names)}, {"s2.c", Includes(names)}, {"x.h", ""}},
          {"-l0", "s1.c", "s2.c"},
          "",
          ""};
  for (const std::string& name : names)
    row.files.push_back({name, IncludeLine("x.h")});
  names.push_back("x.h");
  row.out = RuleOnOneLine(names, "s1.obj:\t\t\ts1.c") +
            RuleOnOneLine(names, "s2.obj:\t\t\ts2.c");
  return row;
}

// The growing arrays of the search directories, asked at once for more
// than twice their first size by a first directory of 45 characters.
Row FirstSearchDirectoryRow() {
  const std::string dir = std::string(45, 'd');
  return {"a first search directory of 45 characters",
          {{"a.c", IncludeLine("x.h")}, {dir + "/x.h", ""}},
          {"--include-dir=" + dir, "a.c"},
          RULE_PREFIX + " " + dir + "/x.h\n",
          ""};
}

// Every line one letter off an include line's keyword (a letter dropped,
// changed in case or to the next letter, or one put in), between lines that
// count: only those are listed. Of the assembler's, a letter put behind the
// keyword begins the name, as in "includelib".
void AddKeywordRows(std::vector<Row>* rows) {
  std::vector<std::string> cLines, asmLines;
  std::vector<std::string> asmNames;
  const std::string c = "#include", a = "include";
  for (std::size_t i = 0; i <= c.size(); i++) {
    if (i < c.size()) {
      cLines.push_back(c.substr(0, i) + c.substr(i + 1));
      std::string changed = c;
      changed[i] =
          static_cast<char>(std::isalpha(static_cast<unsigned char>(c[i]))
                                ? std::toupper(static_cast<unsigned char>(c[i]))
                                : '$');
      cLines.push_back(changed);
      changed[i] = static_cast<char>(c[i] + 1);
      cLines.push_back(changed);
    }
    cLines.push_back(c.substr(0, i) + "x" + c.substr(i));
  }
  std::string cSource = IncludeLine("first.h");
  for (const std::string& line : cLines) cSource += line + " \"miss.h\"\n";
  cSource += "#include\"last.h\"\n";
  rows->push_back({"C include lines one letter off the keyword",
                   {{"a.c", cSource}, {"first.h", ""}, {"last.h", ""}},
                   {"a.c"},
                   RULE_PREFIX + " first.h last.h\n",
                   ""});
  std::string asmSource = "include first.inc\n";
  for (std::size_t i = 0; i <= a.size(); i++) {
    if (i < a.size()) {
      asmSource += a.substr(0, i) + a.substr(i + 1) + " miss.inc\n";
      std::string changed = a;
      changed[i] =
          static_cast<char>(std::toupper(static_cast<unsigned char>(a[i])));
      asmSource += changed + " miss.inc\n";
      changed[i] = static_cast<char>(a[i] + 1);
      asmSource += changed + " miss.inc\n";
    }
    asmSource += a.substr(0, i) + "x" + a.substr(i) + " miss.inc\n";
  }
  asmSource += "INCLUDE last.inc\n";
  rows->push_back(
      {"assembler include lines one letter off the keyword",
       {{"a.asm", asmSource}, {"first.inc", ""}, {"x", ""}, {"last.inc", ""}},
       {"a.asm"},
       "a.obj:\t\t\ta.asm first.inc x last.inc\n",
       ""});
}

// A response-file line is read as a source line is.
void AddResponseLineRows(std::vector<Row>* rows) {
  std::string name254 = std::string(252, 'r') + ".c";
  std::string name255 = std::string(253, 'r') + ".c";
  std::string name1025 = std::string(1023, 'r') + ".c";
  rows->push_back({"a response-file line of 254 characters",
                   {{"r.rsp", name254 + "\r\n"}},
                   {"@r.rsp"},
                   "",
                   "incsift: Can't open '" + name254 + "'\n",
                   1});
  rows->push_back({"a response-file line of 255 characters",
                   {{"r.rsp", "a.c\n" + name255 + "\n"}, {"a.c", ""}},
                   {"@r.rsp"},
                   RULE_PREFIX + "\n",
                   TooLong("r.rsp", 2),
                   1});
  rows->push_back({"a whole response-file line of 1,025 characters",
                   {{"r.rsp", name1025 + "\n"}},
                   {"--long-lines", "@r.rsp"},
                   "",
                   "incsift: Can't open '" + name1025 + "'\n",
                   1});
}

std::string Alone(const std::string& argument) {
  return ALONE + argument + ALONE;
}

// --help, --version and a failure end the run wherever they stand; a
// response file around them is read no further, nor the files around it.
void AddEarlyEndRows(std::vector<Row>* rows) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"a.c", "#include \"x.h\"\n"},
      {"b.c", ""},
      {"c.c", ""},
      {"d.c", ""},
      {"e.c", ""},
      {"x.h", ""}};
  const std::string ruleA = RULE_PREFIX + " x.h\n";
  const std::string ruleB = "b.obj:\t\t\tb.c\n";
  struct Ender {
    std::string argument;  // as it stands in the list
    std::string out;       // what it writes
    std::string err;
    int status;
  };
  const Ender enders[] = {
      {"--help", Alone("--help"), "", 0},
      {"--version", Alone("--version"), "", 0},
      {"gone.c", "", "incsift: Can't open 'gone.c'\n", 1},
      {"-x", "", "Unknown option: '-x'\n", 1},
      {"--help ", "", "Unknown option: '--help '\n", 1},
  };
  for (const Ender& ender : enders) {
    std::string shown = "'" + ender.argument + "'";
    Row line{shown + " ends the run on the command line",
             sources,
             {"a.c", ender.argument, "b.c"},
             ruleA + ender.out,
             ender.err,
             ender.status};
    rows->push_back(line);

    Row response{shown + " ends the run in a response file",
                 sources,
                 {"@r.rsp", "c.c"},
                 ruleA + ender.out,
                 ender.err,
                 ender.status};
    response.files.push_back(
        {"r.rsp", "a.c\r\n" + ender.argument + "\r\nb.c\r\n"});
    rows->push_back(response);

    Row nested{shown + " ends the run in a nested response file",
               sources,
               {"@outer.rsp", "e.c"},
               ruleA + ruleB + ender.out,
               ender.err,
               ender.status};
    nested.files.push_back({"outer.rsp", "a.c\n@inner.rsp\nd.c\n"});
    nested.files.push_back({"inner.rsp", "b.c\n" + ender.argument + "\nc.c\n"});
    rows->push_back(nested);
  }
  rows->push_back({"--help before --version",
                   sources,
                   {"--help", "--version", "a.c"},
                   Alone("--help"),
                   "",
                   0});
  rows->push_back({"a line too long ends the run in a nested response file",
                   sources,
                   {"@outer.rsp", "e.c"},
                   ruleA,
                   TooLong("inner.rsp", 1),
                   1});
  rows->back().files.push_back({"outer.rsp", "a.c\n@inner.rsp\nd.c\n"});
  rows->back().files.push_back(
      {"inner.rsp", std::string(300, 'b') + ".c\nb.c\n"});
}

}  // namespace

std::string IncludeLine(const std::string& name) {
  return "#include \"" + name + "\"\n";
}

std::string NameOfLength(std::size_t length, int seed) {
  // The seed in base 26 up front, then _: different seeds, different
  // names.
  std::string name;
  for (int rest = seed; name.size() + 2 < length; rest /= 26) {
    name += rest > 0 ? static_cast<char>('a' + rest % 26) : '_';
  }
  return name + ".h";
}

std::string CantOpen(const std::string& name) {
  return "incsift: Warning: can't open '" + name + "'\n";
}

std::string WithAlone(const std::string& out,
                      std::string (*alone)(const std::string& argument)) {
  std::string text;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = out.find(ALONE, at);
    if (open == std::string::npos) break;
    std::size_t close = out.find(ALONE, open + 1);
    text += out.substr(at, open - at);
    text += alone(out.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return text + out.substr(at);
}

std::string TestName(const std::string& name) {
  std::string test;
  for (char c : name)
    test += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return test;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  AddLineRows(&rows);
  AddBlockRows(&rows);
  AddWholeLineRows(&rows);
  AddChunkRows(&rows);
  AddOutputRows(&rows);
  AddFittedStageRows(&rows);
  AddCopyRows(&rows);
  AddListRows(&rows);
  for (int count : {63, 64, 65, 129}) rows.push_back(ReplayedRunsRow(count));
  rows.push_back(FirstSearchDirectoryRow());
  AddKeywordRows(&rows);
  AddResponseLineRows(&rows);
  AddEarlyEndRows(&rows);
  return rows;
}

}  // namespace edge
