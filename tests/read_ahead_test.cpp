#include "ahead/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ahead/readers.h"
#include "base/settings.h"
#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"
#include "text/matchers.h"
#include "text/text_file.h"
#include "walk/walk_reads.h"

namespace {

class ReadAhead : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override {
    StopReadAhead();
    ResetProgramState();
  }
};

// What the walk reads of `path` through the file it opens, line by line, or
// "can't open".
std::string ReadThrough(const char* path) {
  WalkFile file;
  if (!OpenWalkFile(&file, path)) return "can't open";
  TextFile* text = WalkFileLines(&file);
  std::string read;
  for (;;) {
    char* line;
    if (ReadLine(text, &line) != LINE_OK) break;
    read += line;
    read += "|";
  }
  CloseWalkFile(&file);
  return read;
}

// Waits, for at most ten seconds, until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
  for (int i = 0; i < 10000 && !done(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// The walk coming to a file: it hands the readers the sources and the
// names met since it last came to one.
void TakeAndRelease(const char* path) {
  AheadBytes taken;
  if (TakeReadAhead(path, &taken)) ReleaseReadAhead(&taken);
}

std::map<std::string, int> Counted(const std::vector<std::string>& paths) {
  std::map<std::string, int> counts;
  for (const std::string& path : paths) counts[path]++;
  return counts;
}

std::string Lines(int n, char fill) {
  std::string bytes;
  for (int i = 0; i < n; i++) bytes += std::string(1 + i % 50, fill) + "\r\n";
  return bytes;
}

// Every kind of name the walk may list: regular files of many sizes (one
// larger than a text block), empty, missing, a directory, files that are
// no regular ones, and one too large to be read ahead.
std::vector<std::string> AddMixedTree() {
  std::vector<std::string> names;
  for (int i = 0; i < 60; i++) {
    std::string name = "h" + std::to_string(i) + ".h";
    names.push_back(name);
    switch (i % 6) {
      case 0:
        fake::AddFile(name, Lines(i * 10, 'a' + i % 26));
        break;
      case 1:
        fake::AddFile(name, "");
        break;
      case 2:
        break;  // missing
      case 3:
        fake::AddSpecialFile(name, "from the pipe\n");
        break;
      case 4:
        fake::AddOpenableDirectory(name);
        break;
      default:
        fake::AddFile(name, Lines(400, 'z') + "\x1a" + "after the end\n");
    }
  }
  fake::AddFile("big.h", std::string(READ_AHEAD_FILE_LIMIT + 1, 'b'));
  names.push_back("big.h");
  return names;
}

TEST_F(ReadAhead, TheWalkReadsWhatItWouldReadItselfAndEachFileIsOpenedOnce) {
  std::vector<std::string> names = AddMixedTree();
  std::vector<std::string> alone;
  for (const std::string& name : names)
    alone.push_back(ReadThrough(name.c_str()));
  for (int threads : {2, 4, 5}) {
    fake::Reset();
    AddMixedTree();
    StartReadAhead(threads);
    for (const std::string& name : names)
      ReadAheadInclude(name.c_str(), name.size());
    // With the most readers the walk waits until every regular file is read
    // ahead, so that it takes them all from memory; with fewer it races
    // them (and with two to four readers, may read some ahead itself).
    if (threads == 5) {
      std::size_t regular = 0;  // big.h, the last, is too big
      for (std::size_t i = 0; i + 1 < names.size(); i++)
        regular += i % 6 <= 1 || i % 6 == 5;
      ASSERT_TRUE(Eventually([&] {
        return fake::AheadOpens().size() == regular;
      })) << fake::AheadOpens().size()
          << " of " << regular;
    }
    std::map<std::string, int> walked;
    for (std::size_t i = 0; i < names.size(); i++) {
      EXPECT_EQ(ReadThrough(names[i].c_str()), alone[i]) << names[i];
      // A second reading of a name is the walk's own.
      if (i % 7 == 0) {
        EXPECT_EQ(ReadThrough(names[i].c_str()), alone[i]) << names[i];
        walked[names[i]]--;
      }
    }
    StopReadAhead();
    for (const auto& opened : Counted(fake::Opens()))
      walked[opened.first] += opened.second;
    std::map<std::string, int> ahead = Counted(fake::AheadOpens());
    for (std::size_t i = 0; i < names.size(); i++) {
      const std::string& name = names[i];
      EXPECT_EQ(ahead[name] + walked[name], 1) << name << " on " << threads;
      // No special file nor any other that cannot be read ahead is opened
      // ahead.
      if (i % 6 >= 2 && i % 6 <= 4) {
        EXPECT_EQ(ahead[name], 0) << name;
      }
    }
    EXPECT_EQ(ahead["big.h"], 0);
    EXPECT_EQ(fake::AheadOpenNow(), 0);
    EXPECT_EQ(fake::OpenNow(), 0);
  }
}

// The host's table of handles is grown before the readers start, never
// while they share it (a growth then waits for every processor).
TEST_F(ReadAhead, RoomForTheReadersHandlesIsMadeBeforeTheyStart) {
  StartReadAhead(1);
  StopReadAhead();
  EXPECT_EQ(fake::RoomForReaders(), -1) << "one thread asked for room";
  std::vector<std::string> names;
  for (unsigned i = 0; i < 5; i++) {
    names.push_back("h" + std::to_string(i) + ".h");
    fake::AddFile(names.back(), "h\n");
  }
  StartReadAhead(5);
  EXPECT_EQ(fake::RoomForReaders(), 4);
  for (const std::string& name : names)
    ReadAheadInclude(name.c_str(), name.size());
  ASSERT_TRUE(Eventually([] { return !fake::AheadOpens().empty(); }));
  EXPECT_EQ(fake::OpenedAheadWhenRoomWasMade(), 0u);
}

// The first reader keeps off the walk's processor, and the readers it starts
// keep off the one it ran on as it started them, where each may have been
// queued behind it.
TEST_F(ReadAhead, TheReadersKeepOffTheWalksProcessorAndTheirStarters) {
  StartReadAhead(1);
  StopReadAhead();
  EXPECT_TRUE(fake::ProcessorsKeptOff().empty()) << "one thread moved";
  StartReadAhead(4);
  ASSERT_TRUE(Eventually([] { return fake::ProcessorsKeptOff().size() == 3; }));
  StopReadAhead();
  const std::vector<int> kept = fake::ProcessorsKeptOff();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], 5);  // the walk's
  EXPECT_GE(kept[1], 6);  // the first reader's
  EXPECT_EQ(kept[2], kept[1]);
  EXPECT_FALSE(fake::KeptOffByTheWalk()) << "the walk moved itself";
}

// Each reader opens and closes in a table of handles of its own; the walk
// keeps the process's.
TEST_F(ReadAhead, EachReaderHasHandlesOfItsOwn) {
  StartReadAhead(4);
  ASSERT_TRUE(Eventually([] { return fake::ThreadsWithOwnHandles() == 3; }));
  StopReadAhead();
  EXPECT_EQ(fake::ThreadsWithOwnHandles(), 3u);
  EXPECT_FALSE(fake::OwnHandlesAskedByTheWalk());
}

TEST_F(ReadAhead, TheReadersKeepWithinTheBudget) {
  // Forty files of 100 KiB, more than the budget holds: none is taken at
  // first, and the readers stop short of the budget; as the walk takes
  // them, each is read ahead or left to the walk, and none read twice.
  const std::size_t SIZE = 100 * 1024;
  std::vector<std::string> names;
  for (int i = 0; i < 40; i++) {
    names.push_back("f" + std::to_string(i) + ".h");
    fake::AddFile(names.back(),
                  std::string(SIZE, static_cast<char>('a' + i % 26)) + "\n");
  }
  const int THREADS = 4;
  StartReadAhead(THREADS);
  for (const std::string& name : names)
    ReadAheadInclude(name.c_str(), name.size());
  std::size_t most = READ_AHEAD_BYTES + (THREADS - 1) * (SIZE + 1);
  ASSERT_TRUE(Eventually([&] {
    return fake::AheadOpens().size() * (SIZE + 1) >= READ_AHEAD_BYTES;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(fake::AheadOpens().size() * (SIZE + 1), most);
  EXPECT_LE(fake::MostAheadAtOnce(), THREADS - 1);
  int fromMemory = 0;
  for (const std::string& name : names) {
    AheadBytes taken;
    if (!TakeReadAhead(name.c_str(), &taken)) continue;  // the walk's own
    fromMemory++;
    EXPECT_EQ(taken.length, SIZE + 1);
    EXPECT_EQ(taken.bytes[SIZE - 1], taken.bytes[0]);
    ReleaseReadAhead(&taken);
    EXPECT_FALSE(TakeReadAhead(name.c_str(), &taken)) << "taken twice";
  }
  StopReadAhead();
  std::map<std::string, int> ahead = Counted(fake::AheadOpens());
  EXPECT_EQ(static_cast<int>(ahead.size()), fromMemory);
  for (const auto& opened : ahead) EXPECT_EQ(opened.second, 1) << opened.first;
  EXPECT_GE(fromMemory, 5);
  EXPECT_TRUE(fake::Opens().empty());
}

TEST_F(ReadAhead, TheWalkHandsBackMoreBuffersThanASleepingReaderHasRoomFor) {
  // A reader frees the buffers handed back to it before it reads its next
  // file. One that sleeps meanwhile has room for only so many, and the walk
  // frees the rest itself. That each buffer is freed once, and none is left,
  // the stages under the memory checkers say.
  const int FILES = 600;
  std::vector<std::string> names;
  StartReadAhead(2);
  for (unsigned i = 0; i < READ_AHEAD_SOURCES_LEAD; i++) {
    std::string source = "gone" + std::to_string(i) + ".c";
    ReadAheadSource(source.c_str(), ReadAheadWay{false, MATCH_C, false});
  }
  for (int i = 0; i < FILES; i++) {
    names.push_back("s" + std::to_string(i) + ".c");
    fake::AddFile(names.back(), names.back());
    ReadAheadSource(names.back().c_str(), ReadAheadWay{false, MATCH_C, false});
  }
  ASSERT_TRUE(Eventually([&] {
    TakeAndRelease("none.h");
    return fake::AheadOpens().size() == names.size();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // it sleeps
  for (const std::string& name : names) {
    AheadBytes taken;
    ASSERT_TRUE(TakeReadAhead(name.c_str(), &taken)) << name;
    EXPECT_EQ(std::string(taken.bytes, taken.length), name);
    ReleaseReadAhead(&taken);
  }
  StopReadAhead();
  EXPECT_TRUE(fake::Opens().empty());
}

TEST_F(ReadAhead, NoNameQueuedIsDropped) {
  // The walk takes none: the readers read every name, each once; names
  // queued while they sleep wake them.
  for (bool asleep : {false, true}) {
    StopReadAhead();
    fake::Reset();
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++) {
      names.push_back("n" + std::to_string(i) + ".h");
      fake::AddFile(names.back(), names.back());
    }
    StartReadAhead(4);
    if (asleep) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::string& name : names)
      ReadAheadInclude(name.c_str(), name.size());
    const std::size_t expected = names.size();
    ASSERT_TRUE(Eventually([&] {
      return fake::AheadOpens().size() == expected;
    })) << fake::AheadOpens().size()
        << " of " << expected << " read ahead; asleep first: " << asleep;
    std::map<std::string, int> ahead = Counted(fake::AheadOpens());
    for (const std::string& name : names) EXPECT_EQ(ahead[name], 1) << name;
  }
}

TEST_F(ReadAhead, WithAFewReadersTheWalkReadsANameItListedWhileItWaits) {
  // Three readers, each held in the open of a name the walk listed: the
  // walk, come to the first, reads the next name it listed before it waits,
  // and later takes that one's bytes from memory too. The others are let go
  // some time apart, so that the walk waits for each: with no name left
  // that no reader has claimed, it reads nothing more itself.
  const std::vector<std::string> names = {"a.h", "b.h", "c.h", "d.h"};
  for (const std::string& name : names) fake::AddFile(name, "in " + name);
  for (int i = 0; i < 3; i++) fake::HoldAheadOpen(names[i]);
  StartReadAhead(4);
  for (int i = 0; i < 3; i++)
    ReadAheadInclude(names[i].c_str(), names[i].size());
  EXPECT_TRUE(Eventually([] { return fake::HeldOpensNow() == 3; }));
  ReadAheadInclude("d.h", 3);
  std::thread releaser([&] {
    Eventually([] { return !fake::AheadOpensByTheWalk().empty(); });
    for (int i = 0; i < 3; i++) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      fake::ReleaseHeldOpen(names[i]);
    }
  });
  std::vector<std::string> read;
  for (const std::string& name : names)
    read.push_back(ReadThrough(name.c_str()));
  releaser.join();
  StopReadAhead();
  for (std::size_t i = 0; i < names.size(); i++)
    EXPECT_EQ(read[i], "in " + names[i] + "|");
  EXPECT_EQ(fake::AheadOpensByTheWalk(), std::vector<std::string>{"d.h"});
  EXPECT_TRUE(fake::Opens().empty());
  std::map<std::string, int> ahead = Counted(fake::AheadOpens());
  for (const std::string& name : names) EXPECT_EQ(ahead[name], 1) << name;
}

TEST_F(ReadAhead, SourcesAreReadAheadTooAndEachNameOnce) {
  for (const char* name : {"a.c", "b.c", "c.c", "x.h", "y.h"})
    fake::AddFile(name, name);
  StartReadAhead(3);
  // The first sources are left to the walk, and so is a name that cannot
  // be read ahead: missing ones here.
  for (unsigned i = 0; i < READ_AHEAD_SOURCES_LEAD; i++) {
    std::string source = "gone" + std::to_string(i) + ".c";
    ReadAheadSource(source.c_str(), ReadAheadWay{false, MATCH_C, false});
  }
  ReadAheadInclude("gone.h", 6);
  ReadAheadSource("a.c", ReadAheadWay{false, MATCH_C, false});
  ReadAheadSource("b.c", ReadAheadWay{false, MATCH_C, false});
  ReadAheadSource("c.c", ReadAheadWay{false, MATCH_C, false});
  ReadAheadInclude("a.c", 3);
  ReadAheadInclude("x.h", 3);
  ReadAheadInclude("y.h", 3);
  ReadAheadSource("x.h", ReadAheadWay{false, MATCH_C, false});
  // The sources are handed to the readers as the walk comes to a file.
  ASSERT_TRUE(Eventually([] {
    TakeAndRelease("none.h");
    return fake::AheadOpens().size() == 5;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::map<std::string, int> ahead = Counted(fake::AheadOpens());
  EXPECT_EQ(ahead,
            (std::map<std::string, int>{
                {"a.c", 1}, {"b.c", 1}, {"c.c", 1}, {"x.h", 1}, {"y.h", 1}}));
  EXPECT_EQ(ReadThrough("c.c"), "c.c|");
  EXPECT_EQ(ReadThrough("x.h"), "x.h|");
  EXPECT_EQ(ReadThrough("gone.h"), "can't open");
  EXPECT_EQ(fake::Opens(), std::vector<std::string>{"gone.h"});
}

const ReadAheadWay EXACT_C = {true, MATCH_C, false};

TEST_F(ReadAhead, NamesMetInFilesReadAheadAreReadAheadBeforeTheWalkListsThem) {
  fake::AddFile("a.h", "#include \"b.h\"\n");
  fake::AddFile("b.h", "#include \"c.h\"\r\n#include \"d.h\"\r\n");
  fake::AddFile("c.h", "#include \"a.h\"\n");
  fake::AddFile("d.h", "");
  fake::AddFile("e.h", "");
  StartReadAhead(3);
  ReadAheadClosure(EXACT_C);
  ReadAheadInclude("a.h", 3);
  // The walk lists only a.h, and looks at the queues now and then.
  ASSERT_TRUE(Eventually([] {
    TakeAndRelease("e.h");
    return fake::AheadOpens().size() == 4;
  })) << fake::AheadOpens().size();
  for (const char* name : {"b.h", "c.h", "d.h"}) ReadAheadInclude(name, 3);
  EXPECT_EQ(ReadThrough("b.h"), "#include \"c.h\"|#include \"d.h\"|");
  EXPECT_EQ(ReadThrough("d.h"), "");
  StopReadAhead();
  EXPECT_EQ(Counted(fake::AheadOpens()),
            (std::map<std::string, int>{
                {"a.h", 1}, {"b.h", 1}, {"c.h", 1}, {"d.h", 1}}));
  EXPECT_TRUE(fake::Opens().empty());
}

// The names the walk meets in `path` read `way`, in order, through its
// own reader of lines; with `all`, empty ones too. `*whole` says whether
// the reading came to the end.
std::vector<std::string> NamesTheWalkMeets(const char* path, ReadAheadWay way,
                                           bool all = false,
                                           bool* whole = nullptr) {
  SetLongLines(way.longLines);
  TextFile file;
  std::vector<std::string> names;
  if (!OpenTextFile(&file, path)) return names;
  char* line;
  LineResult read;
  while ((read = ReadLine(&file, &line)) == LINE_OK) {
    const char* name = MatchInclude(way.matcher, line);
    if (name != nullptr && (all || *name != '\0')) names.push_back(name);
  }
  if (whole != nullptr) *whole = read == LINE_END;
  CloseTextFile(&file);
  SetLongLines(0);
  return names;
}

struct LookCase {
  std::string what;
  std::string text;
  ReadAheadWay way;
  bool looked = true;  // no line too long for a reader to look at
  bool sure = true;    // false: it may have been too long, or not
};

// Files that the readers must look in as the walk reads them.
std::vector<LookCase> LookCases() {
  const std::string pad254(254, 'x'), pad300(300, 'y');
  return {
      {"lines of either end", "#include \"p.h\"\r\n  #include\t\"q.h\"\n",
       EXACT_C},
      {"the assembler's lines",
       "include p.h\nINCLUDE q.h ; note\n",
       {true, MATCH_ASM, false}},
      {"the assembler's lines read as C", "include p.h\n#include \"q.h\"\n",
       EXACT_C},
      {"the data ends at a Ctrl-Z",
       "#include \"p.h\"\n\x1a\n#include \"q.h\"\n", EXACT_C},
      {"a line ends at a CR or a NUL",
       "#include \r\"p.h\"\n#include \"q.h\"" + std::string(1, '\0') +
           "\"r.h\"\n#include \"s.h\"\n",
       EXACT_C},
      {"a line too long ends the reading",
       "#include \"p.h\"\n" + pad300 + "\n#include \"q.h\"\n", EXACT_C},
      {"a long line with --long-lines",
       "#include \"p.h\"\n" + pad300 + "\n#include \"q.h\"\n",
       {true, MATCH_C, true}},
      {"a full read cut at a CR, the rest read as a line",
       "#include \"p.h\"\r" + std::string(240, 'z') + "#include \"q.h\"\n",
       EXACT_C},
      {"a line cut at its CR with --long-lines, the rest no line",
       "#include \"p.h\"\r" + std::string(240, 'z') + "#include \"q.h\"\n",
       {true, MATCH_C, true}},
      {"a CR LF pair across the end of a read",
       pad254 + "\r\n#include \"p.h\"\n", EXACT_C},
      {"the last line without its LF", "#include \"p.h\"\n#include \"q.h\"",
       EXACT_C},
      {"an empty name", "#include \"\"\n#include \"p.h\"\n", EXACT_C},
      {"a name twice", "#include \"p.h\"\n#include \"q.h\"\n#include \"p.h\"\n",
       EXACT_C},
      {"no include line", "int x;\r\n", EXACT_C},
      {"lines across the blocks the walk reads",
       Lines(300, 'w') + "#include \"p.h\"\n" + Lines(300, 'v') +
           "#include \"q.h\"\r\n",
       EXACT_C},
      {"names found, not opened as met",
       "#include \"p.h\"\n#include \"q.h\"\n",
       {false, MATCH_C, false}},
  };
}

// A reader looks in a file as the walk reads it: the same lines, cut where
// the walk cuts them, to the same end. It reads ahead exactly the names
// the walk meets there, and none where the walk's names are not the names
// it opens.
TEST_F(ReadAhead, TheReadersMeetTheNamesTheWalkMeets) {
  const char* const names[] = {"p.h", "q.h", "r.h", "s.h"};
  for (const LookCase& c : LookCases()) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    fake::AddFile("x.h", c.text);
    for (const char* name : names) fake::AddFile(name, "");
    std::vector<std::string> met = NamesTheWalkMeets("x.h", c.way);
    if (!c.way.exact) met.clear();
    fake::Reset();
    fake::AddFile("x.h", c.text);
    for (const char* name : names) fake::AddFile(name, "");
    StartReadAhead(3);
    ReadAheadClosure(c.way);
    ReadAheadInclude("x.h", 3);
    std::map<std::string, int> expected = {{"x.h", 1}};
    for (const std::string& name : met) expected[name] = 1;
    ASSERT_TRUE(Eventually([&] {
      TakeAndRelease("none.h");
      return fake::AheadOpens().size() >= expected.size();
    })) << fake::AheadOpens().size()
        << " of " << expected.size();
    // Time for any name more to be read.
    for (int i = 0; i < 20; i++) {
      TakeAndRelease("none.h");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopReadAhead();
    EXPECT_EQ(Counted(fake::AheadOpens()), expected);
  }
}

// What a reader hands the walk with the bytes of `text`, read ahead as a
// name the walk listed, reading `way`: whether it hands names, which, and
// whether it hands any to a walk that reads the file with the other matcher
// or by the other line rule.
struct Handed {
  bool named = false;
  std::vector<std::string> names;
  bool namedOtherwise = false;
  bool namedByTheOtherRule = false;
};

Handed NamesHanded(const std::string& text, ReadAheadWay way) {
  Handed handed;
  fake::Reset();
  fake::AddFile("x.h", text);
  StartReadAhead(3);
  ReadAheadClosure(way);
  ReadAheadInclude("x.h", 3);
  AheadBytes taken;
  if (!Eventually([] { return !fake::AheadOpens().empty(); }) ||
      !TakeReadAhead("x.h", &taken)) {
    ADD_FAILURE() << "not read ahead";
    StopReadAhead();
    return handed;
  }
  const char* names = nullptr;
  std::uint32_t count = 0;
  handed.named = TakenNames(&taken, way, &names, &count) == 1;
  for (std::uint32_t i = 0; handed.named && i < count; i++) {
    handed.names.push_back(names);
    names += handed.names.back().size() + 1;
  }
  ReadAheadWay other = way;
  other.matcher = way.matcher == MATCH_C ? MATCH_ASM : MATCH_C;
  handed.namedOtherwise = TakenNames(&taken, other, &names, &count) == 1;
  other = way;
  other.longLines = !way.longLines;
  handed.namedByTheOtherRule = TakenNames(&taken, other, &names, &count) == 1;
  ReleaseReadAhead(&taken);
  StopReadAhead();
  return handed;
}

// With the bytes of a file it read, a reader hands the walk every name the
// walk would meet in its lines, in their order, empty ones and repeats too;
// none where the walk's reading fails or a line was too long to look at,
// none to a walk that reads the file another way (the other matcher or the
// other line rule), and none where the walk's
// names are not the names it opens.
TEST_F(ReadAhead, TheReadersHandTheWalkTheNamesOfEveryLine) {
  std::vector<LookCase> cases = LookCases();
  cases.push_back(
      {"a line too long to look at",
       "#include \"p.h\"\n#include \"" + std::string(5000, 'n') + "\"\n",
       {true, MATCH_C, true},
       false});
  // Whole lines about as long as a reader looks at, read into a buffer of
  // its own.
  for (std::size_t length : {4095, 4096, 4097}) {
    const std::string line = "#include \"q.h\" //";
    cases.push_back({"a whole include line of " + std::to_string(length),
                     "#include \"p.h\"\n" + line +
                         std::string(length - line.size(), 'c') +
                         "\r\n#include \"r.h\"\n",
                     {true, MATCH_C, true},
                     true,
                     false});
  }
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    fake::AddFile("x.h", c.text);
    bool whole = false;
    const std::vector<std::string> met =
        NamesTheWalkMeets("x.h", c.way, true, &whole);
    const Handed handed = NamesHanded(c.text, c.way);
    if (c.sure) {
      EXPECT_EQ(handed.named, c.way.exact && whole && c.looked);
    }
    if (handed.named) {
      EXPECT_EQ(handed.names, met);
    }
    EXPECT_FALSE(handed.namedOtherwise);
    EXPECT_FALSE(handed.namedByTheOtherRule);
  }
}

// The same on many files of random lines built from the pieces that matter
// to the line rule and the matchers: whatever the bytes, the names a
// reader hands over are the walk's own.
TEST_F(ReadAhead, TheNamesHandedAreTheWalksOnRandomLines) {
  const char* const pieces[] = {
      "#include \"", "#include", "include ", "INCLUDE ", "\"", "a.h", " ",
      "\t",          "\r",       "\n",       "\r\n",     ";",  "x"};
  std::uint64_t state = 7;
  auto below = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  int handedCount = 0;
  for (int round = 0; round < 1000; round++) {
    // Lines of pieces, some padded to about the length one read takes.
    std::string text;
    while (text.size() < 40 + below(600)) {
      std::string line;
      for (std::uint64_t n = below(6); n > 0; n--) {
        switch (below(10)) {
          case 0:
            line += std::string(1 + below(300), 'z');
            break;
          case 1:
            line += std::string(1, below(8) == 0 ? '\x1a' : '\0');
            break;
          default:
            line += pieces[below(sizeof pieces / sizeof *pieces)];
        }
      }
      if (below(3) == 0) {
        const std::size_t length = LINE_BUFFER_SIZE - 4 + below(6);
        if (line.size() < length)
          line += std::string(length - line.size(), 'z');
      }
      const char* const ends[] = {"\n", "\r\n", "\r", ""};
      text += line + ends[below(4)];
    }
    const ReadAheadWay way = {true, below(2) ? MATCH_C : MATCH_ASM,
                              below(3) == 0};
    SCOPED_TRACE(::testing::PrintToString(text));
    fake::Reset();
    fake::AddFile("x.h", text);
    bool whole = false;
    const std::vector<std::string> met =
        NamesTheWalkMeets("x.h", way, true, &whole);
    const Handed handed = NamesHanded(text, way);
    if (handed.named) {
      handedCount++;
      EXPECT_TRUE(whole);
      EXPECT_EQ(handed.names, met);
    }
  }
  // Most files are handed over with their names.
  EXPECT_GT(handedCount, 200);
}

// The readers' cut of one line at the edge of the room it is copied into,
// a line buffer's and the readers' 4096 bytes for whole lines: a line of
// one character less is cut as the walk's matcher cuts it, one of the room
// or more is left unread, and nothing is written beyond the room. Each line
// is followed by more bytes that are not its own.
TEST_F(ReadAhead, TheReadersCutALineWithinItsRoomOrLeaveItUnread) {
  struct Shape {
    std::uint8_t way;
    const char* before;  // the name's
    const char* after;
  };
  const Shape shapes[] = {
      {LOOK_IN, "#include \"", "\""},
      {LOOK_IN, " \t#include  \"", "\" // x"},
      {LOOK_IN | LOOK_ASM, "include ", ""},
      {LOOK_IN | LOOK_ASM, "\tINCLUDE\t", " ; x"},
  };
  const char SENTINEL = '\x5a';
  for (const std::size_t room : {LINE_BUFFER_SIZE, std::size_t{4096}}) {
    for (const Shape& shape : shapes) {
      for (const std::size_t length : {room - 1, room, room + 1}) {
        const std::size_t framing =
            std::strlen(shape.before) + std::strlen(shape.after);
        std::string name;
        while (name.size() < length - framing - 2)
          name += static_cast<char>('a' + name.size() % 26);
        name += ".h";
        const std::string text = shape.before + name + shape.after;
        ASSERT_EQ(text.size(), length);
        SCOPED_TRACE(::testing::PrintToString(shape.before) + " room " +
                     std::to_string(room) + ", a line of " +
                     std::to_string(length));
        const std::string bytes = text + "\"more.h\"\n#include \"next.h\"";
        std::vector<char> line(room + 16, SENTINEL);
        std::size_t nameLength = 0;
        bool unread = false;
        const char* cut = MatchLine(bytes.data(), length, shape.way,
                                    line.data(), room, &nameLength, &unread);
        EXPECT_EQ(std::string(line.begin() + room, line.end()),
                  std::string(16, SENTINEL));
        EXPECT_EQ(unread, length >= room);
        if (length >= room) {
          EXPECT_EQ(cut, nullptr);
          continue;
        }
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(std::string(cut, nameLength), name);
        std::string walks = text;
        const char* matched = MatchInclude(
            (shape.way & LOOK_ASM) != 0 ? MATCH_ASM : MATCH_C, &walks[0]);
        ASSERT_NE(matched, nullptr);
        EXPECT_EQ(std::string(matched), name);
      }
    }
    // A line that opens with anything else is passed over, however long.
    const std::uint8_t ways[] = {LOOK_IN, LOOK_IN | LOOK_ASM};
    for (const std::uint8_t way : ways) {
      const std::string text = "  ;" + std::string(room, 'x');
      std::vector<char> line(room + 16, SENTINEL);
      std::size_t nameLength = 0;
      bool unread = false;
      EXPECT_EQ(MatchLine(text.data(), text.size(), way, line.data(), room,
                          &nameLength, &unread),
                nullptr);
      EXPECT_FALSE(unread);
      EXPECT_EQ(std::string(line.begin(), line.end()),
                std::string(room + 16, SENTINEL));
    }
  }
}

// A source fed ahead is looked in only as the walk will read it: an option
// or a response file in front of it that the walk has still to process may
// change how, and then the readers do not look in it.
TEST_F(ReadAhead, TheReadersLookInASourceOnlyAsTheWalkWillReadIt) {
  // Read by the 255-character rule, a.c names secret.h in the piece after
  // its CR; read whole, as --long-lines has it, it names nothing.
  const std::string tricky =
      "// x\r" + std::string(250, 'y') + "#include \"secret.h\"\n";
  auto tree = [&] {
    fake::AddFile("a.c", tricky);
    fake::AddFile("h.h", "");
    fake::AddFile("secret.h", "");
    fake::AddFile("opts.rsp", "--long-lines\n");
    for (int i = 0; i < 100; i++)
      fake::AddFile("p" + std::to_string(i) + ".c", "#include \"h.h\"\n");
  };
  for (const char* setting : {"--long-lines", "@opts.rsp"}) {
    SCOPED_TRACE(setting);
    // The setting is fed with the first sources, and a.c with a later
    // batch, while the setting is still ahead of the walk.
    std::vector<std::string> args = {"incsift", "--jobs=1"};
    for (int i = 0; i < 100; i++) {
      if (i == 38) args.push_back(setting);
      if (i == 68) args.push_back("a.c");
      args.push_back("p" + std::to_string(i) + ".c");
    }
    auto run = [&](const char* jobs) {
      ResetProgramState();
      tree();
      std::vector<std::string> copies = args;
      copies[1] = jobs;
      std::vector<char*> argv;
      for (std::string& arg : copies) argv.push_back(&arg[0]);
      int status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
      return fake::Output() + fake::Errors() + std::to_string(status);
    };
    const std::string alone = run("--jobs=1");
    ASSERT_EQ(Counted(fake::Opens())["secret.h"], 0);
    for (int i = 0; i < 50; i++) {
      EXPECT_EQ(run("--jobs=4"), alone);
      EXPECT_EQ(Counted(fake::AheadOpens())["secret.h"], 0);
    }
  }
}

// A stop may land at any moment of a reader's day, also as it is about to
// sleep: fifteen readers are started and stopped many times, each stop a
// little later than the one before (each reader goes to sleep a little
// after the one before it started), and every stop returns. A stop that a
// reader sleeps through would hang the run: the watchdog ends the process
// instead, saying so.
TEST_F(ReadAhead, EveryStopReturnsWhereverTheReadersAre) {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!done.wait_for(hold, std::chrono::seconds(60),
                       [&] { return finished; })) {
      std::fprintf(stderr, "a stop of the readers did not return\n");
      std::_Exit(1);
    }
  });
  // Under the sanitizers a thread starts many times slower: fewer rounds
  // there, and all of them in the native suite.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  const int ROUNDS = 100;
#else
  const int ROUNDS = 2000;
#endif
  for (int round = 0; round < ROUNDS; round++) {
    StartReadAhead(16);
    std::this_thread::sleep_for(
        std::chrono::microseconds(200 + round * 37 % 1500));
    StopReadAhead();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  done.notify_one();
  watchdog.join();
}

// The sources named in a response file, and in one it names, are read
// ahead as those of the command line are, with the same output, and the
// readers never look in a source the way the settings in force before an
// option of the file say (--long-lines part-way through it). The walk
// takes its time over the first source, and a reader that comes to a
// source beyond the few left to the walk is held in its open until seen
// there.
TEST_F(ReadAhead, TheSourcesOfResponseFilesAreReadAhead) {
  const std::string tricky =
      "// x\r" + std::string(250, 'y') + "#include \"secret.h\"\n";
  const int SOURCES = 300;
  std::string slow;
  for (int i = 0; i < 40000; i++) slow += "// " + std::string(200, 'z') + "\n";
  auto tree = [&] {
    fake::AddFile("a.c", tricky);
    fake::AddFile("h.h", "");
    fake::AddFile("secret.h", "");
    std::string outer, inner;
    for (int i = 0; i < SOURCES; i++) {
      const std::string name = "p" + std::to_string(i) + ".c";
      fake::AddFile(name, "#include \"h.h\"\n" + (i == 0 ? slow : ""));
      std::string& list = i % 3 == 2 ? inner : outer;
      if (i == 19) list += "--long-lines\n";
      if (i == 22) list += "a.c\n";
      list += name + "\n";
    }
    fake::AddFile("outer.rsp", outer + "@inner.rsp\n");
    fake::AddFile("inner.rsp", inner);
  };
  bool seen = false;
  auto run = [&](const char* jobs) {
    ResetProgramState();
    tree();
    fake::HoldAheadOpen("p10.c");
    std::atomic<bool> over{false};
    std::thread watch([&] {
      while (!over.load()) {
        if (fake::HeldOpensNow() == 1) {
          seen = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      fake::ReleaseHeldOpen("p10.c");
    });
    std::string program = "incsift", threads = jobs, list = "@outer.rsp";
    char* argv[] = {&program[0], &threads[0], &list[0]};
    int status = ProgramEntry(3, argv);
    over.store(true);
    watch.join();
    return fake::Output() + fake::Errors() + std::to_string(status);
  };
  const std::string alone = run("--jobs=1");
  ASSERT_EQ(Counted(fake::Opens())["secret.h"], 0);
  // A reader may start too late to come to it in a run: ten runs.
  for (int round = 0; round < 10; round++) {
    EXPECT_EQ(run("--jobs=3"), alone);
    EXPECT_EQ(Counted(fake::AheadOpens())["secret.h"], 0);
  }
  EXPECT_TRUE(seen) << "no reader came to a source of the response file";
}

TEST_F(ReadAhead, OneThreadStartsNoReaderAndTheWalkOpensEverything) {
  fake::AddFile("a.h", "a\n");
  StartReadAhead(1);
  ReadAheadInclude("a.h", 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadThrough("a.h"), "a|");
  EXPECT_TRUE(fake::AheadOpens().empty());
  EXPECT_EQ(fake::Opens(), std::vector<std::string>{"a.h"});
}

// The whole program with readers beside it: the same output and messages
// as on one thread, and no file opened twice where one thread opens it
// once.
TEST_F(ReadAhead, TheProgramWritesTheSameWithReaders) {
  auto tree = [] {
    fake::AddFile("a.c",
                  "#include \"x.h\"\n#include \"gone.h\"\n#include \"p.h\"\n");
    fake::AddFile("b.c", "#include \"y.h\"\n#include \"a.c\"\n");
    fake::AddFile("s.asm", "include x.h\ninclude m.inc\n");
    fake::AddFile("x.h", "#include \"y.h\"\n#include \"z.h\"\ninclude m.inc\n");
    fake::AddFile("y.h", "#include \"x.h\"\n");
    fake::AddFile("z.h", Lines(300, 'z'));
    fake::AddFile("m.inc", "include x.h\n");
    fake::AddSpecialFile("p.h", "#include \"q.h\"\n");
    fake::AddFile("q.h", "");
    fake::AddFile("bad.c", "#include \"z.h\"\n" + std::string(300, 'q') + "\n");
  };
  auto run = [&](const char* jobs) {
    ResetProgramState();
    tree();
    std::vector<std::string> copies = {
        "incsift", jobs,           "a.c", "b.c",   "s.asm", "-l30",
        "a.c",     "--long-lines", "b.c", "bad.c", "a.c"};
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(&arg[0]);
    int status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
    return std::make_pair(
        fake::Output() + fake::Errors() + std::to_string(status),
        Counted(fake::Opens()));
  };
  auto alone = run("--jobs=1");
  for (int i = 0; i < 20; i++) {
    auto together = run("--jobs=6");
    EXPECT_EQ(together.first, alone.first);
    std::map<std::string, int> ahead = Counted(fake::AheadOpens());
    for (const auto& opened : alone.second) {
      EXPECT_EQ(together.second[opened.first] + ahead[opened.first],
                opened.second)
          << opened.first;
    }
    EXPECT_EQ(ahead["p.h"], 0);
    // Nothing is read ahead that one thread does not read.
    for (const auto& opened : ahead)
      EXPECT_EQ(alone.second.count(opened.first), 1u) << opened.first;
  }
}

}  // namespace
