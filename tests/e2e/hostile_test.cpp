// Broken and hostile input: binary files, endless files, huge closures,
// limits, and standard streams that are closed or gone.
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// Deterministic bytes; `avoid` lists bytes that must not occur.
std::string RandomBytes(std::size_t count, std::uint32_t seed,
                        const std::string& avoid = "") {
  // The loop ends only when count bytes have been accepted, so avoid must leave at least one byte
  // value that the generator produces.
  std::string bytes;
  while (bytes.size() < count) {
    // Unsigned 32-bit arithmetic wraps by definition, so a seed gives the same bytes on each host.
    // Seed 1 becomes 1103527590, or 0x41C67EA6, and its bits 16 to 23 give 0xC6 as the first byte.
    // The low bits are passed over because they repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 16);
    if (avoid.find(c) == std::string::npos) bytes += c;
  }
  return bytes;
}

// Binary data cut into short lines, with nothing that could start a
// directive.
std::string BinaryLines() {
  // Newlines are kept out of the data so that the loop below alone decides where lines end. # and
  // the letter i in both cases are kept out because a directive of C or of the assembler begins
  // with them.
  std::string data = RandomBytes(20000, 7, std::string("\n\x1a#iI", 5));
  // Bytes are overwritten, not inserted, so the size stays 20,000. The first line has 100
  // characters and the later ones 99, all within the 254 that a line may have.
  for (std::size_t i = 100; i < data.size(); i += 100) data[i] = '\n';
  return data;
}

// The length is given because the string holds a NUL: without it the constructor would stop there
// and keep just \r and \n.
const std::string LINE_ENDS("\r\n\0\x1a", 4);

const Case Cases[] = {
    {"a binary source",
     {{"rand.c", RandomBytes(300, 1, LINE_ENDS) + RandomBytes(5000, 2)}},
     {"rand.c"},
     "",
     "incsift: 'rand.c' line 1 too long\n",
     1},
    {"binary data in short lines is read through",
     {{"a.c", "#include \"app.ico\"\n"}, {"app.ico", BinaryLines()}},
     {"a.c"},
     "a.obj:\t\t\ta.c app.ico\n",
     "",
     0},
    {"a file of NUL bytes",
     {{"z.c", std::string(1000, '\0')}},
     {"z.c"},
     "",
     "incsift: 'z.c' line 1 too long\n",
     1},
    {"a short run of NUL bytes fits",
     {{"z.c", std::string(100, '\0')}},
     {"z.c"},
     "z.obj:\t\t\tz.c\n",
     "",
     0},
    {"a source that is /dev/zero",
     {{"zero.c", "/dev/zero", e2e::SYMLINK}, {"b.c", ""}},
     {"zero.c", "b.c"},
     "",
     "incsift: 'zero.c' line 1 too long\n",
     1},
    {"an included file that is /dev/zero",
     {{"a.c", "#include \"zero.h\"\n"}, {"zero.h", "/dev/zero", e2e::SYMLINK}},
     {"a.c"},
     "",
     "incsift: 'zero.h' line 1 too long\n",
     1},
    {"an included named pipe that nobody writes reads as empty",
     {{"a.c", "#include \"pipe.h\"\n#include \"b.h\"\n"},
      {"pipe.h", "", e2e::FIFO},
      {"b.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c pipe.h b.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"a named pipe whose writer pauses is read to the writer's end",
     {{"a.c", "#include \"pipe.h\"\n"},
      {"pipe.h", "#include \"b.h\"\n#include \"c.h\"\n", e2e::SLOW_FIFO},
      {"b.h", ""},
      {"c.h", ""}},
     {"a.c"},
     "a.obj:\t\t\ta.c pipe.h b.h c.h\n",
     "",
     0,
     e2e::CAPTURED,
     true},
    {"a large file without a line end",
     {{"big.c", std::string(10 << 20, 'x')}},
     {"big.c"},
     "",
     "incsift: 'big.c' line 1 too long\n",
     1},
};

E2E_TABLE(Hostile, Cases);

// The words of the rules, continuation markers left out.
std::vector<std::string> Words(const std::string& text) {
  // Splitting at white space makes the comparison independent of where the rule is wrapped and of
  // how the host ends its lines.
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    if (word != "\\") words.push_back(word);
  return words;
}

std::string Numbered(int i) { return "f" + std::to_string(i) + ".h"; }

// 200,000 lines of 14 bytes make 2,800,000 bytes before the include, so finding last.h shows that
// the file was read to its end.
TEST(Hostile, ManyShortLinesInALargeFile) {
  std::string big;
  for (int i = 0; i < 200000; i++) big += "/* filler */\r\n";
  big += "#include \"last.h\"\r\n";
  e2e::Result result = e2e::Run(e2e::Binary(), {{"big.c", big}, {"last.h", ""}},
                                {"big.c"}, e2e::CAPTURED);
  EXPECT_EQ(result.out, e2e::AsWritten("big.obj:\t\tbig.c last.h\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST(Hostile, AnIncludeChain10000FilesLong) {
  // Each file includes the next: a walk that recursed along the chain would
  // need 10,000 nested scans.
  std::vector<File> files = {{"a.c", "#include \"f0.h\"\n"}};
  for (int i = 0; i < 10000; i++) {
    // The last file, f9999.h, is empty and ends the chain.
    std::string body =
        i + 1 < 10000 ? "#include \"" + Numbered(i + 1) + "\"\n" : "";
    files.push_back({Numbered(i), body});
  }
  e2e::Result result = e2e::Run(e2e::Binary(), files, {"a.c"}, e2e::CAPTURED);
  std::vector<std::string> expected = {"a.obj:", "a.c"};
  for (int i = 0; i < 10000; i++) expected.push_back(Numbered(i));
  EXPECT_EQ(Words(result.out), expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// The names differ from one another, so count is also the number of names the program must hold.
std::string Includes(int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += "#include \"" + Numbered(i) + "\"\n";
  return text;
}

// The limit counts included names, not the source: 16,368 of them fit, and the rule then has
// 16,370 words with the target and a.c. None of the headers exists, so each also brings a warning,
// in the order of the includes.
TEST(Hostile, The16368NameLimit) {
  e2e::Result full = e2e::Run(e2e::Binary(), {{"a.c", Includes(16368)}},
                              {"a.c"}, e2e::CAPTURED);
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(Words(full.out).size(), 2u + 16368u);
  std::string warnings;
  for (int i = 0; i < 16368; i++)
    warnings += "incsift: Warning: can't open '" + Numbered(i) + "'\n";
  EXPECT_EQ(full.err, e2e::AsWritten(warnings));

  e2e::Result over = e2e::Run(e2e::Binary(), {{"a.c", Includes(16369)}},
                              {"a.c"}, e2e::CAPTURED);
  // One name more fails the whole run. Neither a partial rule nor the warnings for the names
  // before it appear.
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err, e2e::AsWritten("Out of memory\n"));
  EXPECT_EQ(over.status, 1);
}

// A source named again gets its rule again; repeats are not merged.
TEST(Hostile, TheSameSource10000Times) {
  std::string list;
  for (int i = 0; i < 10000; i++) list += "a.c\n";
  e2e::Result result =
      e2e::Run(e2e::Binary(),
               {{"list.rsp", list}, {"a.c", "#include \"a.h\"\n"}, {"a.h", ""}},
               {"@list.rsp"}, e2e::CAPTURED);
  std::string rules;
  for (int i = 0; i < 10000; i++) rules += "a.obj:\t\t\ta.c a.h\n";
  // EXPECT_EQ would print both texts on a failure, 170,000 characters each.
  EXPECT_TRUE(result.out == e2e::AsWritten(rules)) << "output differs";
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

const std::vector<File> ONE_SOURCE = {{"a.c", "#include \"a.h\"\n"},
                                      {"a.h", ""}};

TEST(Hostile, StandardOutputOnAPipeWithoutReader) {
  SKIP_UNLESS_POSIX();
  // Ended by SIGPIPE, as Unix tools are.
  e2e::Result killed =
      e2e::Run(e2e::Binary(), ONE_SOURCE, {"a.c"}, e2e::BROKEN_PIPE);
  // The usual way to give the end by a signal as a status: with SIGPIPE at 13 it is 141.
  EXPECT_EQ(killed.status, 128 + SIGPIPE);
  EXPECT_EQ(killed.err, "");
  // With SIGPIPE ignored, the failed write is reported.
  e2e::Result reported =
      e2e::Run(e2e::Binary(), ONE_SOURCE, {"a.c"}, e2e::BROKEN_PIPE_IGNORING);
  EXPECT_EQ(reported.status, 1);
  EXPECT_EQ(reported.err, "incsift: Can't write standard output\n");
}

// With descriptor 0 free, POSIX gives that number to the next file opened, so the program must
// accept 0 as a valid descriptor.
TEST(Hostile, StandardInputClosed) {
  e2e::Result result =
      e2e::Run(e2e::Binary(), ONE_SOURCE, {"a.c"}, e2e::CAPTURED, true);
  EXPECT_EQ(result.out, e2e::AsWritten("a.obj:\t\t\ta.c a.h\n"));
  EXPECT_EQ(result.status, 0);
}

}  // namespace
