// Reading ahead's heap failing: whichever of its allocations fails, on the
// walk's thread or a reader's, and whether the ones behind it fail too, the
// run writes what it writes on one thread, and gives back every block.
#include "ahead/ahead_heap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"

namespace {

// Sources and headers of every kind that the readers read and look in: C
// and assembler sources, include names met in files read ahead and in the
// sources, names that outgrow a reader's first room for them, a file that
// cannot be opened and one that is not regular. The walk's opens wait a
// little, so that the readers get ahead of it.
void AddTree() {
  fake::PauseWalkOpens(std::chrono::microseconds(10));
  std::string many;
  for (int i = 0; i < 40; i++) {
    const std::string name =
        "n" + std::to_string(i) + std::string(100, 'n') + ".h";
    many += "#include \"" + name + "\"\n";
    fake::AddFile(name, i % 3 == 0 ? "#include \"x.h\"\n" : "");
  }
  fake::AddFile("many.h", many);
  fake::AddFile("a.c",
                "#include \"x.h\"\n#include \"gone.h\"\n#include \"p.h\"\n"
                "#include \"many.h\"\n");
  fake::AddFile("b.c", "#include \"y.h\"\n#include \"a.c\"\n");
  fake::AddFile("s.asm", "include x.h\ninclude m.inc\n");
  fake::AddFile("x.h", "#include \"y.h\"\n#include \"z.h\"\ninclude m.inc\n");
  fake::AddFile("y.h", "#include \"x.h\"\n");
  std::string z;
  for (int i = 0; i < 300; i++) z += std::string(1 + i % 50, 'z') + "\r\n";
  fake::AddFile("z.h", z);
  fake::AddFile("m.inc", "include x.h\n");
  fake::AddSpecialFile("p.h", "#include \"q.h\"\n");
  fake::AddFile("q.h", "");
  for (int i = 0; i < 40; i++)
    fake::AddFile("s" + std::to_string(i) + ".c",
                  "#include \"n" + std::to_string(i) + std::string(100, 'n') +
                      ".h\"\n#include \"y.h\"\n");
}

// The run's output, messages and status, on `jobs` threads.
std::string RunOn(const std::string& jobs) {
  std::vector<std::string> args = {"incsift", jobs,   "a.c",          "b.c",
                                   "s.asm",   "-l30", "--long-lines", "a.c"};
  for (int i = 0; i < 20; i++) args.push_back("s" + std::to_string(i) + ".c");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  const int status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
  return fake::Output() + fake::Errors() + std::to_string(status);
}

TEST(AheadHeap, EveryAllocationThatFailsGivesTheOutputOfOneThread) {
  ResetProgramState();
  AddTree();
  const std::string alone = RunOn("--jobs=1");
  EXPECT_EQ(fake::AheadAllocationCount(), 0);
  // With one reader, and with three, where the walk reads ahead too.
  for (const char* jobs : {"--jobs=2", "--jobs=4"}) {
    // A run in which the readers read files, which a loaded machine may
    // start too late for. The count changes a little from run to run, as
    // the threads go: a few more are tried than such a run made.
    long points = 0;
    for (int tries = 0; tries < 10 && points == 0; tries++) {
      ResetProgramState();
      AddTree();
      ASSERT_EQ(RunOn(jobs), alone) << jobs;
      if (!fake::AheadOpens().empty())
        points = fake::AheadAllocationCount() + 8;
    }
    ASSERT_NE(points, 0) << jobs << ": no file was read ahead";
    for (long nth = 1; nth <= points; nth++) {
      for (bool after : {false, true}) {
        ResetProgramState();
        AddTree();
        fake::FailAheadAllocation(nth, after);
        EXPECT_EQ(RunOn(jobs), alone) << jobs << " " << nth << " " << after;
        EXPECT_EQ(fake::AheadLiveBlocks(), 0)
            << jobs << " " << nth << " " << after;
        EXPECT_EQ(fake::LiveBlocks(), 0) << jobs << " " << nth << " " << after;
      }
    }
  }
  ResetProgramState();
}

}  // namespace
