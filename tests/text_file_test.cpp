#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "fake_platform.h"

using namespace std::string_literals;

namespace {

// How Lines reads: into its own buffer, or as the scanners do, with a
// pointer to the text wherever the reader keeps it; or the bytes held in
// memory, as the readers ahead look at them (NEXT_IN_MEMORY, which must
// leave them as they are) and as the walk reads them once it took them.
enum Reader { INTO_BUFFER, POINTED_AT, NEXT_IN_MEMORY, READ_IN_MEMORY };

// Reads `bytes` from memory with `reader` under the rule `whole` lines or
// not, and describes every line as Lines does.
std::vector<std::string> MemoryLines(const std::string& bytes, Reader reader,
                                     bool whole) {
  fake::Reset();
  std::string held = bytes;
  TextFile file;
  OpenTextBytes(&file, "f", &held[0], held.size());
  std::vector<std::string> lines;
  for (;;) {
    LineResult result;
    std::string text;
    if (reader == NEXT_IN_MEMORY) {
      Line line;
      result = NextLine(&file, whole, &line);
      if (result == LINE_OK) text.assign(line.text, line.length);
    } else {
      char* line;
      result = ReadLine(&file, &line);
      if (result == LINE_OK) text = line;
    }
    if (result == LINE_END) break;
    if (result == LINE_TOO_LONG) {
      lines.push_back("TOO LONG");
      break;
    }
    EXPECT_EQ(result, LINE_OK);
    lines.push_back(text);
  }
  EXPECT_EQ(file.lineNumber, static_cast<std::int32_t>(lines.size()))
      << "every read is counted";
  if (reader == NEXT_IN_MEMORY) {
    EXPECT_EQ(held, bytes) << "the bytes are left as they are";
    EXPECT_EQ(fake::AllocationCount(), 0) << "and no memory taken for them";
    EXPECT_EQ(fake::Errors(), "") << "nor anything reported";
  }
  CloseTextFile(&file);
  EXPECT_TRUE(fake::Opens().empty()) << "the host is not asked";
  return lines;
}

// Reads `bytes` as a text file, `chunk` bytes a host read, and describes
// every line: its text, or "TOO LONG"; reading stops at the first of those.
std::vector<std::string> Lines(const std::string& bytes, std::size_t chunk = 0,
                               Reader reader = INTO_BUFFER) {
  if (reader == NEXT_IN_MEMORY || reader == READ_IN_MEMORY)
    return MemoryLines(bytes, reader, false);
  fake::Reset();
  fake::SetReadChunk(chunk);
  fake::AddFile("f", bytes);
  TextFile file;
  EXPECT_EQ(OpenTextFile(&file, "f"), 1);
  std::vector<std::string> lines;
  char buffer[LINE_BUFFER_SIZE];
  for (;;) {
    char* line = buffer;
    LineResult result = reader == INTO_BUFFER ? ReadTextLine(&file, buffer)
                                              : ReadLine(&file, &line);
    if (result == LINE_END) break;
    if (result == LINE_TOO_LONG) {
      lines.push_back("TOO LONG");
      break;
    }
    lines.push_back(line);
  }
  if (reader == POINTED_AT) {
    EXPECT_EQ(file.lineNumber, static_cast<std::int32_t>(lines.size()))
        << "every read is counted";
  }
  CloseTextFile(&file);
  EXPECT_EQ(fake::OpenNow(), 0);
  return lines;
}

std::string X(std::size_t n) { return std::string(n, 'x'); }

using Strings = std::vector<std::string>;
using Chunks = std::vector<std::size_t>;

struct Case {
  const char* what;
  std::string bytes;
  Strings lines;
};

TEST(TextFile, ReadsLinesUnderTheTextRule) {
  const Case cases[] = {
      {"LF and CR LF end lines", "a\nb\r\nc", {"a", "b", "c"}},
      {"empty file", "", {}},
      {"a lone CR stays in the read and cuts the line",
       "a\rb\nc\n",
       {"a", "c"}},
      {"CR CR LF gives CR LF", "a\r\r\nb\n", {"a", "b"}},
      {"Ctrl-Z ends the data",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"CR before Ctrl-Z stays a lone CR", "a\r\x1a\n", {"a"}},
      {"a NUL ends the text but not the read", "ab\0cd\nef\n"s, {"ab", "ef"}},
      {"a CR before a NUL cuts the line", "ab\rc\0d\nef\n"s, {"ab", "ef"}},
      {"a NUL before a CR ends the text", "ab\0c\rd\nef\n"s, {"ab", "ef"}},
      {"empty lines count", "\n\r\n\n", {"", "", ""}},
      {"254 characters and LF fit", X(254) + "\nz", {X(254), "z"}},
      {"254 characters and CR LF fit", X(254) + "\r\nz", {X(254), "z"}},
      {"255 characters and LF: too long", X(255) + "\nz", {"TOO LONG"}},
      {"255 characters at the end of the file: too long", X(255), {"TOO LONG"}},
      {"254 characters at the end of the file fit", X(254), {X(254)}},
      {"256 characters: too long", X(256) + "\n", {"TOO LONG"}},
      // The read stops after 255 characters (100 x, CR, 154 x) and is cut at
      // the CR; the next read is the other 46 x.
      {"255 characters cut by a CR among them",
       X(100) + "\r" + X(200) + "\n",
       {X(100), X(46)}},
      {"a NUL before any CR in a full read: too long",
       X(10) + "\0"s + X(100) + "\r" + X(150) + "\n",
       {"TOO LONG"}},
      {"a NUL in a read that ends in LF fits",
       X(10) + "\0"s + X(243) + "\n",
       {X(10)}},
      {"254 characters and a lone CR: cut at the CR",
       X(254) + "\r" + "yy\n",
       {X(254), "yy"}},
  };
  // Each case also after a first line, which the reader has met already
  // when it comes to the case's lines.
  for (const Case& c : cases) {
    Strings after = c.lines;
    after.insert(after.begin(), "p");
    for (Reader reader :
         {INTO_BUFFER, POINTED_AT, NEXT_IN_MEMORY, READ_IN_MEMORY}) {
      // Bytes in memory are never read in pieces.
      const bool host = reader == INTO_BUFFER || reader == POINTED_AT;
      for (std::size_t chunk : host ? Chunks{0, 1, 3, 7, 256} : Chunks{0}) {
        EXPECT_EQ(Lines(c.bytes, chunk, reader), c.lines)
            << c.what << ", chunk " << chunk << ", reader " << reader;
        EXPECT_EQ(Lines("p\n" + c.bytes, chunk, reader), after)
            << c.what << " after a line, chunk " << chunk << ", reader "
            << reader;
      }
    }
  }
}

TEST(TextFile, CrLfStraddlingTwoBlocksIsOneLineEnd) {
  // Short lines up to the last byte of the layer's first block, which is the
  // CR of a CR LF pair; the LF opens the second block.
  std::string bytes;
  while (bytes.size() + 100 < TEXT_BLOCK_SIZE - 10) bytes += X(99) + "\n";
  bytes += X(TEXT_BLOCK_SIZE - 1 - bytes.size()) + "\r\nafter\n";
  ASSERT_EQ(bytes[TEXT_BLOCK_SIZE - 1], '\r');
  ASSERT_EQ(bytes[TEXT_BLOCK_SIZE], '\n');
  Strings lines = Lines(bytes);
  std::size_t full = (TEXT_BLOCK_SIZE - 110) / 100 + 1;
  ASSERT_EQ(lines.size(), full + 2);
  EXPECT_EQ(lines[full], X(TEXT_BLOCK_SIZE - 1 - 100 * full));
  EXPECT_EQ(lines.back(), "after");
}

TEST(TextFile, ReadErrorEndsTheFileQuietly) {
  fake::Reset();
  fake::AddFile("f", "one\ntwo\nthree\n");
  fake::FailReadsAfter("f", 5);
  fake::SetReadChunk(5);
  TextFile file;
  ASSERT_EQ(OpenTextFile(&file, "f"), 1);
  char line[LINE_BUFFER_SIZE];
  ASSERT_EQ(ReadTextLine(&file, line), LINE_OK);
  EXPECT_STREQ(line, "one");
  ASSERT_EQ(ReadTextLine(&file, line), LINE_OK);
  EXPECT_STREQ(line, "t");
  EXPECT_EQ(ReadTextLine(&file, line), LINE_END);
  CloseTextFile(&file);
}

// Every line of `path` through ReadTextLine, each followed by '|'; "" when
// it cannot be opened.
std::string ReadTextLines(const char* path) {
  TextFile file;
  if (!OpenTextFile(&file, path)) return "";
  std::string lines;
  char line[LINE_BUFFER_SIZE];
  while (ReadTextLine(&file, line) == LINE_OK) lines += line + "|"s;
  CloseTextFile(&file);
  return lines;
}

// The end the host tells after the first short read saves the read that
// would only report it; a file whose end the host gets wrong is read to its
// real end all the same. The host is asked once at most, and not when a
// Ctrl-Z has ended the data.
TEST(TextFile, TheEndTheHostTellsIsOnlyAHint) {
  const std::string small = "#a\nb\r\nc", smallLines = "#a|b|c|";
  std::string block, blockLines;  // one host read's worth, exactly
  while (block.size() < TEXT_BLOCK_SIZE) {
    block += X(127) + "\n";
    blockLines += X(127) + "|";
  }
  const long blockSize = static_cast<long>(TEXT_BLOCK_SIZE);
  const long smallSize = static_cast<long>(small.size());
  const struct {
    const char* what;
    std::string bytes;
    long size;
    std::string lines;
    long reads;
    long asks;
  } cases[] = {
      {"the size known", small, smallSize, smallLines, 1, 1},
      {"not known", small, -1, smallLines, 2, 1},
      {"larger than the host tells", small, 4, smallLines, 2, 1},
      {"smaller than the host tells", small, 20, smallLines, 2, 1},
      {"size 0 as some special files give", small, 0, smallLines, 2, 1},
      {"a full block exactly", block, blockSize, blockLines, 2, 0},
      {"a full block and more", block + small, blockSize + smallSize,
       blockLines + smallLines, 2, 1},
      {"a block more than the host tells", block + small, smallSize,
       blockLines + smallLines, 3, 1},
      {"ended by a Ctrl-Z", "#a\x1a" + small, -1, "#a|", 1, 0},
      {"empty", "", 0, "", 1, 0},
  };
  for (const auto& c : cases) {
    fake::Reset();
    fake::AddFile("f", c.bytes);
    fake::SetKnownSize("f", c.size);
    EXPECT_EQ(ReadTextLines("f"), c.lines) << c.what;
    EXPECT_EQ(fake::ReadCount(), c.reads) << c.what;
    EXPECT_EQ(fake::AtEndCount(), c.asks) << c.what;
  }
}

// A host that reads short before the end (a FIFO, say) is asked once only.
TEST(TextFile, TheHostIsAskedAboutTheEndOnce) {
  fake::Reset();
  fake::AddFile("f", "#a\nb\nc\n#d");
  fake::SetKnownSize("f", -1);
  fake::SetReadChunk(3);
  EXPECT_EQ(ReadTextLines("f"), "#a|b|c|#d|");
  EXPECT_EQ(fake::ReadCount(), 4);  // three of 3 bytes, one at the end
  EXPECT_EQ(fake::AtEndCount(), 1);
}

// Where only the first read tells a directory, it is still no file to open,
// and its handle is not kept.
TEST(TextFile, ADirectoryThatOpensIsNoFile) {
  fake::Reset();
  fake::AddOpenableDirectory("d");
  TextFile file;
  EXPECT_EQ(OpenTextFile(&file, "d"), 0);
  EXPECT_EQ(fake::OpenNow(), 0);
}

TEST(TextFile, MissingFileCannotBeOpened) {
  fake::Reset();
  TextFile file;
  EXPECT_EQ(OpenTextFile(&file, "nothing"), 0);
}

// Reads `bytes` with ReadLine, `chunk` bytes a host read, and describes
// every line: its text, "TOO LONG" or "NO MEMORY"; reading stops at the
// first of those. `lines` counts the lines read.
Strings ReadLines(const std::string& bytes, std::size_t chunk = 0,
                  std::int32_t* lines = nullptr) {
  fake::Reset();
  fake::SetReadChunk(chunk);
  fake::AddFile("f", bytes);
  TextFile file;
  EXPECT_EQ(OpenTextFile(&file, "f"), 1);
  Strings read;
  for (;;) {
    char* line;
    LineResult result = ReadLine(&file, &line);
    if (result == LINE_END) break;
    if (result != LINE_OK) {
      read.push_back(result == LINE_TOO_LONG ? "TOO LONG" : "NO MEMORY");
      break;
    }
    read.push_back(line);
  }
  if (lines != nullptr) *lines = file.lineNumber;
  CloseTextFile(&file);
  EXPECT_EQ(fake::OpenNow(), 0);
  EXPECT_EQ(fake::LiveBlocks(), 0) << "the line's buffer is released";
  return read;
}

class LongLineReading : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetLongLines(1);
  }
  void TearDown() override { ResetSettings(); }
};

TEST_F(LongLineReading, ReadsLinesOfAnyLengthWhole) {
  const Case cases[] = {
      {"short lines as ever", "a\nb\r\nc", {"a", "b", "c"}},
      {"255 characters and LF", X(255) + "\nz", {X(255), "z"}},
      {"long lines in a row",
       X(300) + "\n" + X(100000) + "\r\n" + X(1000),
       {X(300), X(100000), X(1000)}},
      {"a lone CR cuts the text, the line goes on to its LF",
       X(100) + "\r" + X(300) + "\nz\n",
       {X(100), "z"}},
      {"a NUL cuts the text", X(300) + "\0"s + X(300) + "\nz", {X(300), "z"}},
      {"Ctrl-Z ends the data in a long line",
       X(300) + "\x1a" + X(10) + "\nz\n",
       {X(300)}},
      {"CR LF behind a long line", X(500) + "\r\n" + "\r\n", {X(500), ""}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {0, 1, 7, 256}) {
      EXPECT_EQ(ReadLines(c.bytes, chunk), c.lines)
          << c.what << ", chunk " << chunk;
    }
    for (Reader reader : {NEXT_IN_MEMORY, READ_IN_MEMORY})
      EXPECT_EQ(MemoryLines(c.bytes, reader, true), c.lines)
          << c.what << ", from memory, reader " << reader;
  }
}

TEST_F(LongLineReading, CountsLines) {
  std::int32_t lines = 0;
  ReadLines("a\n" + X(1000) + "\n\nb", 0, &lines);
  EXPECT_EQ(lines, 4);
}

TEST_F(LongLineReading, KeepsOnlyTheText) {
  // What a CR or a NUL cuts away takes no memory.
  ReadLines("a\0"s + std::string(100000, '\0') + "\n" + "b\r" + X(100000));
  EXPECT_EQ(fake::AllocationCount(), 0);
  // A longer text grows the buffer by doubling, once for all lines.
  ReadLines(X(300) + "\n" + X(4000) + "\n" + X(2000) + "\n");
  EXPECT_EQ(fake::AllocationCount(), 4);  // 512 to 4096 bytes
}

TEST_F(LongLineReading, OutOfMemoryIsReported) {
  for (int nth : {1, 2}) {  // the first buffer, then its growth
    fake::Reset();
    fake::FailAllocation(nth);
    fake::AddFile("f", "ok\n" + X(600) + "\nnever\n");
    TextFile file;
    ASSERT_EQ(OpenTextFile(&file, "f"), 1);
    char* line;
    ASSERT_EQ(ReadLine(&file, &line), LINE_OK);
    EXPECT_STREQ(line, "ok");
    EXPECT_EQ(ReadLine(&file, &line), LINE_NO_MEMORY) << nth;
    EXPECT_EQ(fake::Errors(), "Out of memory\n");
    CloseTextFile(&file);
    EXPECT_EQ(fake::LiveBlocks(), 0);
  }
}

TEST_F(LongLineReading, TheRuleInForceAtEachRead) {
  // Without the option ReadLine is the 255-character rule, message and all;
  // switched on part-way, the reads after it are whole.
  SetLongLines(0);
  EXPECT_EQ(ReadLines("a\n" + X(300) + "\n"), (Strings{"a", "TOO LONG"}));
  EXPECT_EQ(fake::Errors(), "incsift: 'f' line 2 too long\n");
  fake::Reset();
  fake::AddFile("f", "a\n" + X(300) + "\n");
  TextFile file;
  ASSERT_EQ(OpenTextFile(&file, "f"), 1);
  char* line;
  ASSERT_EQ(ReadLine(&file, &line), LINE_OK);
  SetLongLines(1);
  ASSERT_EQ(ReadLine(&file, &line), LINE_OK);
  EXPECT_EQ(std::string(line), X(300));
  EXPECT_EQ(file.lineNumber, 2);
  CloseTextFile(&file);
}

TEST(StripLineEnd, CutsAtFirstCrOrLfBeforeAnyNul) {
  struct {
    std::string in;
    std::string out;
    int found;
  } cases[] = {
      {"abc\n", "abc", 1}, {"a\rb\n", "a", 1}, {"abc", "abc", 0},
      {"", "", 0},         {"\n", "", 1},      {"a\0b\n"s, "a", 0},
  };
  for (auto& c : cases) {
    std::string buffer = c.in + '\0';
    EXPECT_EQ(StripLineEnd(&buffer[0]), c.found) << c.in;
    EXPECT_EQ(std::string(buffer.c_str()), c.out) << c.in;
  }
}

}  // namespace
