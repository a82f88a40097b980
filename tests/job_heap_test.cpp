// The rule jobs' heap failing: whichever of its allocations fails, on the
// walk's thread or a worker's, and whether the ones behind it fail too, the
// run writes what it writes on one thread, and gives back every block.
#include "walk/job_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"

namespace {

// `count` headers named `stem` and a number, padded to `width` bytes
// before ".h", empty, and a header `header` that includes them all.
void AddFamily(const std::string& header, const std::string& stem, int count,
               std::size_t width) {
  std::string lines;
  for (int i = 0; i < count; i++) {
    std::string name = stem + std::to_string(i);
    if (name.size() < width) name += std::string(width - name.size(), '_');
    name += ".h";
    fake::AddFile(name, "");
    lines += "#include \"" + name + "\"\n";
  }
  fake::AddFile(header, lines);
}

// The sources `stem`0.c to `stem`{count-1}.c, each including `includes`,
// appended to `args`.
void AddSources(std::vector<std::string>* args, const std::string& stem,
                int count, const std::string& includes) {
  for (int i = 0; i < count; i++) {
    const std::string name = stem + std::to_string(i) + ".c";
    fake::AddFile(name, includes);
    args->push_back(name);
  }
}

// The run's output, messages and status, on `jobs` threads.
std::string RunOn(const std::string& jobs, std::vector<std::string> args) {
  args.insert(args.begin(), {"incsift", jobs});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  const int status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
  return fake::Transcript() + std::to_string(status);
}

// Jobs of two closures: the first walked by the first source, the second,
// of names long enough for its rules to outgrow the writer's stage, by a
// source part-way, so that the jobs after it need more marks than the
// workers started with; a source with a missing header between them.
std::vector<std::string> AddJobsTree() {
  std::vector<std::string> args;
  AddFamily("common.h", "w", 1024, 0);
  AddFamily("long.h", "l", 300, 100);
  fake::AddFile("gone.c", "#include \"common.h\"\n#include \"gone.h\"\n");
  AddSources(&args, "s", 6, "#include \"common.h\"\n");
  args.push_back("gone.c");
  AddSources(&args, "t", 6, "#include \"long.h\"\n#include \"common.h\"\n");
  AddSources(&args, "u", 6, "#include \"common.h\"\n");
  return args;
}

TEST(JobHeap, EveryAllocationThatFailsGivesTheOutputOfOneThread) {
  ResetProgramState();
  const std::string alone = RunOn("--jobs=1", AddJobsTree());
  EXPECT_EQ(fake::JobAllocationCount(), 0);
  for (const char* jobs : {"--jobs=2", "--jobs=4"}) {
    // The count changes a little from run to run, as the threads go: a few
    // more are tried than the run made.
    ResetProgramState();
    ASSERT_EQ(RunOn(jobs, AddJobsTree()), alone) << jobs;
    const long points = fake::JobAllocationCount() + 8;
    ASSERT_GT(points, 8) << jobs << ": no job was queued";
    for (long nth = 1; nth <= points; nth++) {
      for (bool after : {false, true}) {
        ResetProgramState();
        const std::vector<std::string> args = AddJobsTree();
        fake::FailJobAllocation(nth, after);
        EXPECT_EQ(RunOn(jobs, args), alone)
            << jobs << " " << nth << " " << after;
        EXPECT_EQ(fake::JobLiveBlocks(), 0)
            << jobs << " " << nth << " " << after;
        if (HasFailure()) return;
      }
    }
  }
  ResetProgramState();
}

// Workers that start and find no memory take no job, and the walk does
// each job itself where it would wait for it: the first job, whose list
// goes one name beyond its limit (x.h, y.h and the 16367 names in them),
// only once 64 more wait behind it and the 65th finds the ring full. The
// run stops there, as on one thread.
TEST(JobHeap, WorkersWithoutMemoryLeaveTheJobsToTheWalk) {
  std::vector<std::string> args;
  auto add = [&args] {
    args.clear();
    AddFamily("common.h", "w", 1024, 0);
    AddFamily("x.h", "x", 8183, 0);
    AddFamily("y.h", "y", 8184, 0);
    fake::AddFile("x.c", "#include \"x.h\"\n");
    fake::AddFile("y.c", "#include \"y.h\"\n");
    fake::AddFile("both.c", "#include \"x.h\"\n#include \"y.h\"\n");
    AddSources(&args, "s", 2, "#include \"common.h\"\n");
    args.insert(args.end(), {"x.c", "y.c", "both.c"});
    AddSources(&args, "t", 70, "#include \"common.h\"\n");
  };
  ResetProgramState();
  add();
  const std::string alone = RunOn("--jobs=1", args);
  ASSERT_NE(alone.find("Out of memory"), std::string::npos);
  for (const char* jobs : {"--jobs=2", "--jobs=8"}) {
    ResetProgramState();
    add();
    fake::FailJobAllocationsOffTheWalk();
    EXPECT_EQ(RunOn(jobs, args), alone) << jobs;
  }
  ResetProgramState();
}

// The walk doing a job itself, with marks for the names numbered as it was
// queued. The last name numbered is in the job's closure where its source
// was included before, by the source ahead of it: a common header of 2041
// to 2051 names (enough for a job) puts that name on each side of 2048,
// where the marks' array ends (it grows by doubling).
TEST(JobHeap, TheWalksMarksCoverEveryNameAtTheEndOfTheirArray) {
  for (int count = 2041; count <= 2051; count++) {
    std::vector<std::string> args;
    auto add = [&args, count] {
      AddFamily("common.h", "w", count, 0);
      fake::AddFile("s.c", "#include \"common.h\"\n#include \"t.c\"\n");
      fake::AddFile("t.c", "#include \"common.h\"\n");
      args = {"s.c", "t.c"};
    };
    ResetProgramState();
    add();
    const std::string alone = RunOn("--jobs=1", args);
    ResetProgramState();
    add();
    fake::FailJobAllocationsOffTheWalk();
    EXPECT_EQ(RunOn("--jobs=2", args), alone) << count;
    EXPECT_GT(fake::JobAllocationCount(), 0) << count << ": no job";
    EXPECT_EQ(fake::JobLiveBlocks(), 0) << count;
    if (HasFailure()) break;
  }
  ResetProgramState();
}

}  // namespace
