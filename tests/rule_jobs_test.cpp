// The walk on several cores against the walk on one thread, whole runs on
// the fake host: both streams in the order written (rules, warnings and
// failures among each other), the status, the output file, each file that
// is not regular opened at the same point of the output and as often, and
// each regular file opened no more often than one thread opens it, and at
// most once where that opens it once or never.
#include "walk/rule_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"

namespace {

struct Tree {
  const char* name;
  int rounds;  // runs on each count of threads but 64
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::pair<std::string, std::string>> specials;
  std::vector<std::string> args;  // after --jobs=N
};

// Sources s0.c to s{count-1}.c, each including common.h, which includes
// a.h, b.h and 1024 more (every fifth includes a.h and b.h first); every
// seventh includes a header of its own that is missing too, so that the walk
// warns between the rules.
void AddSources(Tree* tree, int count) {
  // common.h yields enough names for the sources' rules to be jobs.
  std::string common = "#include \"a.h\"\n#include \"b.h\"\n";
  for (int i = 0; i < 1024; i++) {
    const std::string name = "w" + std::to_string(i) + ".h";
    tree->files.push_back({name, ""});
    common += "#include \"" + name + "\"\n";
  }
  tree->files.push_back({"common.h", common});
  tree->files.push_back({"a.h", "#include \"b.h\"\n"});
  tree->files.push_back({"b.h", "int b;\r\n"});
  for (int i = 0; i < count; i++) {
    std::string name = "s" + std::to_string(i) + ".c";
    std::string body = "#include \"common.h\"\n";
    if (i % 5 == 1) body = "#include \"a.h\"\n#include \"b.h\"\n" + body;
    if (i % 7 == 3) body += "#include \"gone" + std::to_string(i) + ".h\"\n";
    tree->files.push_back({name, body});
    tree->args.push_back(name);
  }
}

// `argument` among the sources, before the `at`th.
void Insert(Tree* tree, std::size_t at, const std::string& argument) {
  tree->args.insert(tree->args.begin() + static_cast<long>(at), argument);
}

std::vector<Tree> Trees() {
  std::vector<Tree> trees;
  {
    Tree t{"rules and warnings", 10, {}, {}, {"--phony-headers"}};
    AddSources(&t, 120);
    trees.push_back(t);
  }
  {
    // Rules that the writer hands the output in pieces.
    Tree t{"rules longer than the writer's stage", 10, {}, {}, {"-l0"}};
    AddSources(&t, 20);
    std::string big;
    for (int i = 0; i < 2500; i++) {
      std::string name = "n" + std::to_string(i) + ".h";
      t.files.push_back({name, ""});
      big += "#include \"" + name + "\"\n";
    }
    t.files.push_back({"big.h", big});
    for (int i = 0; i < 30; i++) {
      std::string name = "big" + std::to_string(i) + ".c";
      t.files.push_back({name, "#include \"big.h\"\n"});
      Insert(&t, static_cast<std::size_t>(i), name);
    }
    trees.push_back(t);
  }
  {
    // Two closures kept apart, and a source that lists both: one name
    // beyond the list's limit (x.h, y.h and 16367 names in them), as its job
    // finds, with jobs pending behind it.
    Tree t{"a list beyond its limit stops the run", 2, {}, {}, {}};
    AddSources(&t, 40);
    for (const char* family : {"x", "y"}) {
      std::string header;
      for (int i = 0; i < (family[0] == 'x' ? 8183 : 8184); i++) {
        std::string name = family + std::to_string(i) + ".h";
        t.files.push_back({name, ""});
        header += "#include \"" + name + "\"\n";
      }
      t.files.push_back({std::string(family) + ".h", header});
      t.files.push_back({std::string(family) + ".c",
                         "#include \"" + std::string(family) + ".h\"\n"});
    }
    t.files.push_back({"both.c", "#include \"x.h\"\n#include \"y.h\"\n"});
    Insert(&t, 5, "x.c");
    Insert(&t, 10, "y.c");
    Insert(&t, 20, "both.c");
    trees.push_back(t);
  }
  {
    Tree t{"a line too long stops the run", 10, {}, {}, {}};
    AddSources(&t, 100);
    t.files.push_back({"long.c", std::string(300, 'x') + "\n"});
    Insert(&t, 60, "long.c");
    trees.push_back(t);
  }
  {
    Tree t{"a source that is missing", 10, {}, {}, {"--omit-missing"}};
    AddSources(&t, 100);
    Insert(&t, 50, "nosuch.c");
    trees.push_back(t);
  }
  {
    Tree t{"a name that is no source", 10, {}, {}, {}};
    AddSources(&t, 100);
    Insert(&t, 70, "notes.txt");
    trees.push_back(t);
  }
  {
    Tree t{"a source and a header that are not regular", 10, {}, {}, {}};
    AddSources(&t, 100);
    t.specials.push_back({"pipe.c", "#include \"common.h\"\n"});
    t.specials.push_back({"pipe.h", "#include \"a.h\"\n"});
    Insert(&t, 40, "pipe.c");
    t.files.push_back({"user.c", "#include \"pipe.h\"\n"});
    Insert(&t, 20, "user.c");
    Insert(&t, 80, "user.c");
    trees.push_back(t);
  }
  {
    // The names of the empty rules in the order the rules first name them:
    // the two families' closures are kept before the option, and their
    // names first named after it.
    Tree t{"empty rules from part-way on", 10, {}, {}, {}};
    AddSources(&t, 60);
    std::string other = "#include \"c.h\"\n#include \"b.h\"\n";
    for (int i = 0; i < 300; i++) {
      const std::string name = "v" + std::to_string(i) + ".h";
      t.files.push_back({name, ""});
      other += "#include \"" + name + "\"\n";
    }
    t.files.push_back({"other.h", other});
    t.files.push_back({"c.h", "int c;\n"});
    for (int i = 0; i < 60; i++) {
      std::string name = "u" + std::to_string(i) + ".c";
      t.files.push_back({name, "#include \"other.h\"\n"});
      Insert(&t, static_cast<std::size_t>(2 * i + 1), name);
    }
    Insert(&t, 3, "--phony-headers");
    trees.push_back(t);
  }
  {
    Tree t{"options and response files, nested", 10, {}, {}, {}};
    AddSources(&t, 100);
    t.files.push_back({"outer.rsp", "-t8\ns1.c\n@inner.rsp\ns2.c\n-l30\n"});
    t.files.push_back({"inner.rsp", "--phony-headers\ns3.c\n--long-lines\n"});
    t.specials.push_back({"pipe.rsp", "s4.c\n--object-ext=.o\ns5.c\n"});
    Insert(&t, 30, "@outer.rsp");
    Insert(&t, 60, "@pipe.rsp");
    Insert(&t, 90, "--target-prefix=obj/");
    trees.push_back(t);
  }
  {
    Tree t{"the depend rule and a source included by another", 10, {}, {}, {}};
    AddSources(&t, 100);
    t.files.push_back({"top.c", "#include \"s5.c\"\n#include \"b.h\"\n"});
    Insert(&t, 10, "top.c");
    t.args.insert(t.args.begin(),
                  {"--phony-headers", "--depend-rule", "--output=deps.mk"});
    trees.push_back(t);
  }
  {
    Tree t{"the depend rule without the empty rules", 2, {}, {}, {}};
    AddSources(&t, 100);
    t.args.insert(t.args.begin(), {"--depend-rule", "--output=deps.mk"});
    trees.push_back(t);
  }
  {
    // The last source's job finds its list one name beyond the limit
    // (common.h and the 1026 names it leads to, z.h and the 15341 in it),
    // z.c's within it: the failure is met only as the jobs are settled at
    // the end of the run.
    Tree t{"a list beyond its limit in the last source", 1, {}, {}, {}};
    AddSources(&t, 40);
    std::string header;
    for (int i = 0; i < 15341; i++) {
      std::string name = "z" + std::to_string(i) + ".h";
      t.files.push_back({name, ""});
      header += "#include \"" + name + "\"\n";
    }
    t.files.push_back({"z.h", header});
    t.files.push_back({"z.c", "#include \"z.h\"\n#include \"b.h\"\n"});
    t.files.push_back({"last.c", "#include \"common.h\"\n#include \"z.h\"\n"});
    Insert(&t, 5, "z.c");
    t.args.push_back("last.c");
    trees.push_back(t);
  }
  return trees;
}

struct Seen {
  std::string transcript;
  int status;
  std::string outputFile;
  std::vector<std::pair<std::string, std::size_t>> specialOpens;
  std::map<std::string, int> regularOpens;
};

Seen RunTree(const Tree& tree, int jobs) {
  ResetProgramState();
  for (const auto& file : tree.files) fake::AddFile(file.first, file.second);
  for (const auto& file : tree.specials)
    fake::AddSpecialFile(file.first, file.second);
  std::vector<std::string> args = {"incsift", "--jobs=" + std::to_string(jobs)};
  args.insert(args.end(), tree.args.begin(), tree.args.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  Seen seen;
  seen.status = ProgramEntry(static_cast<int>(argv.size()), argv.data());
  seen.transcript = fake::Transcript();
  seen.outputFile = fake::FileBytes("deps.mk");
  seen.specialOpens = fake::SpecialOpens();
  std::vector<std::string> opens = fake::Opens();
  for (const std::string& path : fake::AheadOpens()) opens.push_back(path);
  for (const auto& file : tree.files)
    for (const std::string& path : opens)
      if (path == file.first) seen.regularOpens[path]++;
  return seen;
}

// Under the sanitizers a run takes many times longer (the tree of a list
// beyond its limit some twenty seconds): one run on three threads and one
// on 64 there, where the differential test tries the counts between, and
// every count and round in the native suite.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
const std::vector<int> THREAD_COUNTS = {3, 64};
const int MOST_ROUNDS = 1;
#else
const std::vector<int> THREAD_COUNTS = {2, 3, 8, 64};
const int MOST_ROUNDS = 100;
#endif

TEST(RuleJobs, SeveralThreadsWriteWhatOneWrites) {
  for (const Tree& tree : Trees()) {
    SCOPED_TRACE(tree.name);
    const Seen one = RunTree(tree, 1);
    for (int jobs : THREAD_COUNTS) {
      SCOPED_TRACE(jobs);
      const int rounds = std::min(tree.rounds, MOST_ROUNDS);
      for (int round = 0; round < (jobs == 64 ? std::min(2, rounds) : rounds);
           round++) {
        const Seen many = RunTree(tree, jobs);
        // Every tree makes jobs, whatever decides which sources are jobs.
        EXPECT_GT(fake::JobAllocationCount(), 0) << "no job was queued";
        EXPECT_EQ(many.transcript, one.transcript);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.outputFile, one.outputFile);
        EXPECT_EQ(many.specialOpens, one.specialOpens);
        // Where one thread opens a file again (read another way) so may
        // they; else once, by the walk or a reader ahead.
        for (const auto& opened : many.regularOpens) {
          auto alone = one.regularOpens.find(opened.first);
          int once = alone == one.regularOpens.end() ? 0 : alone->second;
          EXPECT_LE(opened.second, once > 1 ? once : 1) << opened.first;
        }
        if (HasFailure()) return;
      }
    }
  }
}

// A source whose own names yield few is a job where the closure before it
// was large: t.c names only mid.h, which yields common.h alone, and comes
// after s.c, whose closure of the same names the walk put together.
TEST(RuleJobs, ASourceAfterALargeClosureIsAJob) {
  Tree t{"after a large closure", 1, {}, {}, {"s.c", "t.c"}};
  std::string common;
  for (int i = 0; i < 1024; i++) {
    const std::string name = "w" + std::to_string(i) + ".h";
    t.files.push_back({name, ""});
    common += "#include \"" + name + "\"\n";
  }
  t.files.push_back({"common.h", common});
  t.files.push_back({"mid.h", "#include \"common.h\"\n"});
  t.files.push_back({"s.c", "#include \"mid.h\"\n"});
  t.files.push_back({"t.c", "#include \"mid.h\"\n"});
  const Seen one = RunTree(t, 1);
  const Seen two = RunTree(t, 2);
  EXPECT_GT(fake::JobAllocationCount(), 0) << "t.c was no job";
  EXPECT_EQ(two.transcript, one.transcript);
  EXPECT_EQ(two.status, one.status);
}

}  // namespace
