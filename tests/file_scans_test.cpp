#include "walk/file_scans.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"
#include "text/matchers.h"
#include "walk/file_slots.h"
#include "walk/walk_reads.h"

namespace {

struct RunResult {
  std::string out, err;
  int status;
};

// A tree where the memo has work: headers shared by several sources and
// both matchers, a cycle, a missing file, a file that is both a source and
// an include, and a last source that fails part-way. With --long-lines and
// then --dos-names switched on part-way, Z.H and SUB\\V.H are found and
// the long line of sub/v.h is read whole.
void AddTree() {
  for (const char* name : {"a.c", "b.c", "x.h", "y.h", "z.h", "m.inc", "w.inc",
                           "c.h", "s.asm", "bad.c", "q.h", "sub"})
    fake::AddDirectoryEntry("", name);
  fake::AddDirectoryEntry("sub/", "v.h");
  fake::AddFile("sub/v.h", "#include \"Y.H\"\n" + std::string(300, 'v') + "\n");
  fake::AddFile("d.c", "#include \"Z.H\"\n#include \"SUB\\V.H\"\n");
  fake::AddFile("a.c", "#include \"x.h\"\n#include \"gone.h\"\n");
  fake::AddFile("b.c",
                "#include \"y.h\"\n#include \"a.c\"\n#include \"x.h\"\n");
  fake::AddFile("x.h",
                "#include \"y.h\"\n#include \"x.h\"\n#include \"z.h\"\n");
  fake::AddFile("y.h", "#include \"z.h\"\n#include \"m.inc\"\n");
  fake::AddFile("z.h", "#include \"x.h\"\n");
  fake::AddFile("m.inc", "include w.inc\n#include \"c.h\"\n");
  fake::AddFile("w.inc", "include m.inc\n");
  fake::AddFile("c.h", "");
  fake::AddFile("s.asm", "include m.inc\ninclude x.h\n");
  fake::AddFile("bad.c", "#include \"y.h\"\n#include \"q.h\"\n" +
                             std::string(300, 'q') + "\n");
  fake::AddFile("q.h", "#include \"c.h\"\n");
}

RunResult RunTree(bool modes = false) {
  std::vector<std::string> copies = {"incsift", "a.c", "b.c",   "s.asm", "-l30",
                                     "a.c",     "b.c", "s.asm", "d.c"};
  if (modes) {
    for (const char* arg :
         {"--long-lines", "d.c", "--dos-names", "d.c", "a.c", "b.c", "d.c"})
      copies.push_back(arg);
  }
  copies.push_back("bad.c");
  copies.push_back("gone.c");  // fails the run, if bad.c has not
  copies.push_back("a.c");
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  int status = ProgramEntry(static_cast<int>(copies.size()), argv.data());
  return {fake::Output(), fake::Errors(), status};
}

class FileScans : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    AddTree();
  }
  void TearDown() override { ResetProgramState(); }
};

// Whatever allocation of the memo fails, the run is the run without a
// memo: the same rules, messages and status, and nothing left behind.
TEST_F(FileScans, EveryMemoAllocationThatFailsGivesTheResultOfReadingAfresh) {
  for (bool modes : {false, true}) {
    ResetProgramState();
    AddTree();
    fake::FailMemoAllocation(1, true);
    RunResult afresh = RunTree(modes);
    ASSERT_EQ(afresh.status, 1);
    ASSERT_NE(afresh.out, "");

    ResetProgramState();
    AddTree();
    RunResult kept = RunTree(modes);
    long points = fake::MemoAllocationCount();
    EXPECT_EQ(kept.out, afresh.out);
    EXPECT_EQ(kept.err, afresh.err);
    EXPECT_EQ(kept.status, afresh.status);
    ASSERT_GT(points, 3);
    if (modes) {
      EXPECT_NE(kept.out.find("sub/v.h"), std::string::npos) << kept.out;
    }

    for (long nth = 1; nth <= points; nth++) {
      for (bool after : {false, true}) {
        ResetProgramState();
        AddTree();
        fake::FailMemoAllocation(static_cast<int>(nth), after);
        RunResult failed = RunTree(modes);
        EXPECT_EQ(failed.out, afresh.out) << nth << " " << after;
        EXPECT_EQ(failed.err, afresh.err) << nth << " " << after;
        EXPECT_EQ(failed.status, afresh.status) << nth << " " << after;
        EXPECT_EQ(fake::MemoLiveBlocks(), 0) << nth << " " << after;
        EXPECT_EQ(fake::LiveBlocks(), 0) << nth << " " << after;
      }
    }
  }
}

// Once for each matcher that meets it.
// With --dos-names each name as written and each name found is numbered:
// a failure at any point of either gives the result of reading afresh.
TEST_F(FileScans, EveryMemoFailureWhileFindingNamesGivesTheAfreshResult) {
  auto tree = [] {
    ResetProgramState();
    std::string source;
    for (int i = 0; i < 150; i++) {
      std::string name = "h" + std::to_string(1000 + i) + ".h";
      fake::AddFile(name, "");
      fake::AddDirectoryEntry("", name);
      source += "#include \"H" + std::to_string(1000 + i) + ".H\"\n";
    }
    fake::AddFile("d.c", source);
  };
  auto run = [] {
    char name[] = "incsift", option[] = "--dos-names", source[] = "d.c";
    char* argv[] = {name, option, source, source, nullptr};
    int status = ProgramEntry(4, argv);
    return RunResult{fake::Output(), fake::Errors(), status};
  };
  tree();
  fake::FailMemoAllocation(1, true);
  RunResult afresh = run();
  ASSERT_EQ(afresh.status, 0);
  ASSERT_NE(afresh.out.find(" h1149.h\n"), std::string::npos);
  tree();
  run();
  long points = fake::MemoAllocationCount();
  for (long nth = 1; nth <= points; nth++) {
    tree();
    fake::FailMemoAllocation(static_cast<int>(nth));
    RunResult failed = run();
    EXPECT_EQ(failed.out, afresh.out) << nth;
    EXPECT_EQ(failed.err, afresh.err) << nth;
    EXPECT_EQ(failed.status, afresh.status) << nth;
  }
}

// A header whose names outgrow the memo while it is read: a name that the
// memo cannot number then goes to the list by its text, and the reading
// that lost it is not kept, so that the sources after it read the header
// again and list that name too.
TEST_F(FileScans, AReadingThatCannotNumberANameIsNotKept) {
  auto tree = [] {
    ResetProgramState();
    std::string header;
    for (int i = 0; i < 700; i++)
      header += "#include \"n" + std::to_string(i) + ".h\"\n";
    fake::AddFile("h.h", header);
    for (const char* source : {"a.c", "b.c", "c.c"})
      fake::AddFile(source, "#include \"h.h\"\n");
  };
  auto run = [] {
    char name[] = "incsift", a[] = "a.c", b[] = "b.c", c[] = "c.c";
    char* argv[] = {name, a, b, c, nullptr};
    int status = ProgramEntry(4, argv);
    return RunResult{fake::Output(), fake::Errors(), status};
  };
  tree();
  fake::FailMemoAllocation(1, true);
  const RunResult afresh = run();
  ASSERT_EQ(afresh.status, 0);
  tree();
  run();
  const long points = fake::MemoAllocationCount();
  ASSERT_GT(points, 10);
  for (long nth = 1; nth <= points; nth++) {
    tree();
    fake::FailMemoAllocation(static_cast<int>(nth));
    const RunResult failed = run();
    EXPECT_EQ(failed.out, afresh.out) << nth;
    EXPECT_EQ(failed.err, afresh.err) << nth;
    EXPECT_EQ(failed.status, afresh.status) << nth;
  }
}

TEST_F(FileScans, ASharedFileIsReadOnceAndAMissingOneTriedOnce) {
  RunTree();
  int xReads = 0, goneTries = 0;
  for (const std::string& path : fake::Opens()) {
    xReads += path == "x.h";
    goneTries += path == "gone.h";
  }
  EXPECT_EQ(xReads, 2);  // by a.c's matcher and by s.asm's
  EXPECT_EQ(goneTries, 1);
}

// A replay hands every name it yields to the list, the ones held too; the
// entries after the last name held stay null. The last file walked here,
// m.inc, yields only c.h, which is held.
TEST_F(FileScans, AReplayLeavesTheEntriesAfterTheListNull) {
  fake::AddFile("r.c", "#include \"c.h\"\n#include \"z.h\"\n");
  ASSERT_EQ(InitFileSlots(), 1);
  for (int pass = 0; pass < 2; pass++) {  // read, then replayed
    ClearFileSlots();
    ASSERT_EQ(ScanSourceFile("r.c", MATCH_C), 1);
    ASSERT_EQ(ScanListedFiles(MATCH_C), 1);
    ASSERT_LT(SlotCount, SlotsAllocated);
    for (std::uint16_t i = SlotCount; i < SlotsAllocated; i++)
      EXPECT_EQ(FileSlot[i], nullptr) << "pass " << pass << ", entry " << i;
  }
  FreeFileSlots();
  ReleaseFileScans();
}

// Names that begin with other names, held side by side in the memo's table
// and, without a memo, checked by their texts: every one of them is a name
// of its own.
TEST_F(FileScans, NamesThatBeginWithOtherNamesAreAllKept) {
  std::string source;
  std::vector<std::string> expected;
  for (int length = 1; length <= 200; length++) {
    std::string name(length, 'n');
    source += "#include \"" + name + "\"\n";
    expected.push_back(name);
  }
  for (int length = 200; length >= 1; length--) {
    std::string name = std::string(length, 'n') + "x";
    source += "#include \"" + name + "\"\n";
    expected.push_back(name);
  }
  fake::AddFile("p.c", source);
  for (bool memo : {true, false}) {
    ResetProgramState();
    fake::AddFile("p.c", source);
    if (!memo) fake::FailMemoAllocation(1, true);
    ASSERT_EQ(InitFileSlots(), 1);
    EXPECT_EQ(ScanSourceFile("p.c", MATCH_C), 1);
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < SlotCount; i++) names.push_back(FileSlot[i]);
    EXPECT_EQ(names, expected) << (memo ? "with" : "without") << " a memo";
  }
}

// --compiler-includes: an angle name is never opened as written, by the
// walk or by a reader, and found only in a search directory; a name found
// nowhere is in no rule. The run gives the same with readers beside the
// walk, and at every point where the memo's heap runs out, as it gives
// without a memo.
TEST_F(FileScans, AngleNamesAreNeverOpenedAsWritten) {
  auto tree = [] {
    ResetProgramState();
    std::string source = "#include <types.h>\n";
    for (int i = 0; i < 40; i++) {
      std::string name = "h" + std::to_string(i) + ".h";
      source += (i % 2 ? "#include <" + name + ">\n"
                       : "# include \"" + name + "\"\n");
      fake::AddFile(i % 4 == 1 ? "inc/" + name : name,
                    "#include <types.h>\n#include <own.h>\n");
    }
    fake::AddFile("types.h", "");
    // Not even the name with its mark, which the memo numbers, is opened.
    fake::AddFile(std::string(1, ANGLE_MARK) + "types.h", "");
    fake::AddFile("own.h", "");
    fake::AddFile("inc/types.h", "#include \"h0.h\"\n");
    for (const char* name : {"a.c", "b.c", "c.c"}) fake::AddFile(name, source);
    fake::AddFile("s.asm", "include <types.h>\ninclude 'h0.h'\n");
  };
  auto run = [](const char* jobs) {
    std::vector<std::string> copies = {"incsift",
                                       jobs,
                                       "--compiler-includes",
                                       "a.c",
                                       "--include-dir=inc",
                                       "b.c",
                                       "s.asm",
                                       "c.c"};
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(&arg[0]);
    int status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
    return RunResult{fake::Output(), fake::Errors(), status};
  };
  auto opened = [](const std::string& name) {
    std::vector<std::string> opens = fake::Opens(), ahead = fake::AheadOpens();
    opens.insert(opens.end(), ahead.begin(), ahead.end());
    for (const std::string& path : opens)
      if (path == name || path == std::string(1, ANGLE_MARK) + name)
        return true;
    return false;
  };
  tree();
  fake::FailMemoAllocation(1, true);
  const RunResult afresh = run("--jobs=1");
  ASSERT_EQ(afresh.status, 0);
  EXPECT_NE(afresh.out.find(
                "b.obj:\t\t\tb.c inc/types.h h0.h inc/h1.h h2.h h4.h inc/h5.h"),
            std::string::npos)
      << afresh.out;
  EXPECT_EQ(afresh.out.find(" types.h"), std::string::npos) << afresh.out;
  EXPECT_EQ(afresh.out.find("own.h"), std::string::npos) << afresh.out;
  EXPECT_EQ(afresh.err, "");
  for (const char* jobs : {"--jobs=1", "--jobs=3", "--jobs=6"}) {
    tree();
    const RunResult kept = run(jobs);
    EXPECT_EQ(kept.out, afresh.out) << jobs;
    EXPECT_EQ(kept.err, afresh.err) << jobs;
    EXPECT_EQ(kept.status, afresh.status) << jobs;
    EXPECT_FALSE(opened("types.h")) << jobs;
    EXPECT_FALSE(opened("own.h")) << jobs;
    EXPECT_FALSE(opened("h1.h")) << jobs;
    EXPECT_FALSE(opened("h3.h")) << jobs;
  }
  const long points = fake::MemoAllocationCount();
  ASSERT_GT(points, 5);
  for (long nth = 1; nth <= points; nth++) {
    tree();
    fake::FailMemoAllocation(static_cast<int>(nth));
    const RunResult failed = run("--jobs=1");
    EXPECT_EQ(failed.out, afresh.out) << nth;
    EXPECT_EQ(failed.err, afresh.err) << nth;
    EXPECT_FALSE(opened("types.h")) << nth;
  }
}

// Each name new to the run is read ahead as the walk lists it, but never
// one in angle brackets: its text, marked, is no name to open.
TEST_F(FileScans, AnAngleNameIsNeverReadAhead) {
  const std::string marked = std::string(1, ANGLE_MARK) + "types.h";
  for (const std::string& name : {marked, std::string("types.h")})
    fake::AddFile(name, "");
  fake::AddFile("x.h", "");
  fake::AddFile("a.c", "#include <types.h>\n#include \"x.h\"\n");
  SetCompilerIncludes(1);
  StartWalkReads(3);
  ASSERT_EQ(InitFileSlots(), 1);
  ASSERT_EQ(ScanSourceFile("a.c", MATCH_C_COMPILER), 1);
  auto readAhead = [](const std::string& name) {
    for (const std::string& path : fake::AheadOpens())
      if (path == name) return true;
    return false;
  };
  // The readers take the names in their order: once x.h is read, a name
  // listed before it would have been claimed.
  for (int i = 0; i < 10000 && !readAhead("x.h"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  StopWalkReads();
  EXPECT_TRUE(readAhead("x.h"));
  EXPECT_FALSE(readAhead(marked));
  EXPECT_FALSE(readAhead("types.h"));
  FreeFileSlots();
  ReleaseFileScans();
}

// A listed file whose name could not be numbered is still read, and a
// file that names itself as a source and as an include is one file.
TEST_F(FileScans, AFileAddedByItsTextIsStillScanned) {
  ASSERT_EQ(InitFileSlots(), 1);
  ASSERT_EQ(AddFileSlot("x.h"), 1);
  EXPECT_EQ(ScanListedFile(0, MATCH_C), 1);
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < SlotCount; i++) names.push_back(FileSlot[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"x.h", "y.h", "z.h"}));
}

}  // namespace
