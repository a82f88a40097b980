#include "cli/incsift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "base/source_kinds.h"
#include "fake_platform.h"
#include "host/platform.h"
#include "names/dos_names.h"
#include "names/listings.h"
#include "program_state.h"
#include "walk/file_slots.h"

namespace {

// Leading white space and one sign are accepted, a digit must follow directly, and text after the
// digits is ignored. Values wrap: -65535 gives 65536 - 65535 = 1, and since 10^20 is a multiple of
// 65536, 10^20 - 1 gives 65535.
TEST(ReadOptionValue, NumbersModulo65536) {
  struct {
    const char* text;
    int value;  // -1: no number
  } cases[] = {
      {"80", 80},
      {"+80", 80},
      {"-1", 65535},
      {"65536", 0},
      {"65535", 65535},
      {"100x", 100},
      {" \t\n\v\f\r80", 80},
      {"007", 7},
      {"-0", 0},
      {"-65535", 1},
      {"99999999999999999999", 65535},  // 10^20 - 1
      {"", -1},
      {"x", -1},
      {"+", -1},
      {"-", -1},
      {"- 1", -1},
      {"+ 1", -1},
      {"+-1", -1},
      {"x80", -1},
  };
  for (auto& c : cases) {
    // A preset value that no case yields, to show that the target is left alone when there is no
    // number.
    std::uint16_t value = 12345;
    int read = ReadOptionValue(c.text, &value);
    if (c.value < 0) {
      EXPECT_EQ(read, 0) << c.text;
      EXPECT_EQ(value, 12345) << c.text;
    } else {
      EXPECT_EQ(read, 1) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ProgramEntry, NoListNoArgument) {
  ResetProgramState();
  fake::AddFile("a.c", "");
  // The first allocation of a run belongs to the slot list. Without it the run ends with status 1
  // before the source is opened.
  fake::FailAllocation(1);
  char name[] = "incsift", source[] = "a.c";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(ProgramEntry(2, argv), 1);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_TRUE(fake::Opens().empty());
  EXPECT_EQ(fake::Output(), "");
}

TEST(ProgramEntry, ReleasesTheListAfterTheLastArgument) {
  ResetProgramState();
  fake::AddFile("a.c", "#include \"x.h\"\n");
  char name[] = "incsift", source[] = "a.c";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(ProgramEntry(2, argv), 0);
  // No x.h was planted, yet it is named: by default a missing header stays in the rule.
  EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c x.h\n");
  EXPECT_EQ(FileSlot, nullptr);
  EXPECT_EQ(fake::LiveBlocks(), 0);
}

// Runs the program on `args` from a fresh fake host that `files` were
// added to, and returns the status.
int RunOn(std::vector<std::string> args) {
  ReleaseRun();
  args.insert(args.begin(), "incsift");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return ProgramEntry(static_cast<int>(args.size()), argv.data());
}

// By default the readers start only where there are files enough to pay
// for them: a response file, or 256 sources or more on the command line.
TEST(ProgramEntry, TheDefaultReadsOnOneThreadForFewSources) {
  // The number of jobs includes the main thread, so --jobs=3 starts 2 readers and --jobs=1 none.
  // The last case has 256 arguments but only 255 sources: an option does not count towards the
  // threshold.
  struct {
    int sources;
    const char* more;  // another argument, or null
    int readers;       // -1: none started
  } cases[] = {
      {1, nullptr, -1},  {255, nullptr, -1}, {256, nullptr, 5},
      {1, "@list", 5},   {1, "--jobs=3", 2}, {300, "--jobs=1", -1},
      {255, "-l40", -1},
  };
  for (const auto& c : cases) {
    fake::Reset();
    fake::SetProcessors(8);
    fake::AddFile("list", "");
    std::vector<std::string> args;
    // The extra argument goes ahead of the sources, so it is in force when they are reached.
    if (c.more != nullptr) args.push_back(c.more);
    for (int i = 0; i < c.sources; i++) {
      args.push_back("s" + std::to_string(i) + ".c");
      fake::AddFile(args.back(), "");
    }
    EXPECT_EQ(RunOn(args), 0) << c.sources << " " << (c.more ? c.more : "");
    EXPECT_EQ(fake::RoomForReaders(), c.readers)
        << c.sources << " " << (c.more ? c.more : "");
  }
}

// A wrong count anywhere on the command line leaves the walk to read alone;
// it is reported, and ends the run, only where the run comes to it.
TEST(ProgramEntry, AWrongJobCountLeavesTheWalkReadingAlone) {
  for (const char* wrong : {"--jobs=0", "--jobs=65", "--jobs=4x"}) {
    fake::Reset();
    fake::SetProcessors(8);
    fake::AddFile("a.c", "");
    EXPECT_EQ(RunOn({"--jobs=4", "a.c", wrong, "a.c", "--jobs=3"}), 1);
    EXPECT_EQ(fake::RoomForReaders(), -1) << wrong;
    EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c\n") << wrong;
    EXPECT_EQ(fake::Errors(),
              std::string("Invalid job count: '") + (wrong + 7) + "'\n");
  }
}

// Any other refused argument leaves the count of threads as it was: the
// readers start, and the run ends where it comes to the refusal.
TEST(ProgramEntry, OtherRefusedArgumentsLeaveTheThreadsAsAsked) {
  for (const char* refused : {"-t0", "-lx", "--bogus", "a.xyz"}) {
    fake::Reset();
    fake::SetProcessors(8);
    fake::AddFile("a.c", "");
    EXPECT_EQ(RunOn({"--jobs=4", "a.c", refused, "a.c"}), 1) << refused;
    EXPECT_EQ(fake::RoomForReaders(), 3) << refused;
    EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c\n") << refused;
  }
}

TEST(ProgramEntry, HelpNamesEveryOptionAndSourceKind) {
  fake::Reset();
  EXPECT_EQ(RunOn({"--help"}), 0);
  std::string help = fake::Output();
  for (const char* option :
       {"-tN", "-lN", "@file", "--dos-names", "--include-dir=DIRS",
        "--long-lines", "--help", "--version"})
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos)
        << option;
  for (const SourceKind* kind = SourceKinds; kind->Scanner != SCAN_END;
       kind++) {
    // The blanks on both sides keep a short extension from matching inside a longer one, such as
    // .c in .cpp.
    std::string ext = std::string(" ") + kind->SourceExt + " ";
    bool listed = false;
    // The extension may also occur elsewhere in the help, so each occurrence is tried until the
    // text ends. One indented line that also names the object extension is enough.
    for (std::size_t at = help.find(ext); at != std::string::npos;
         at = help.find(ext, at + 1)) {
      // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
      std::size_t line = help.rfind('\n', at) + 1;
      std::size_t end = help.find('\n', at);
      listed |= help.compare(line, 2, "  ") == 0 &&
                help.substr(line, end - line).find(kind->ObjectExt) !=
                    std::string::npos;
    }
    EXPECT_TRUE(listed) << kind->SourceExt;
  }
  EXPECT_EQ(fake::Errors(), "");
}

TEST(ProgramEntry, EveryRunStartsWithoutTheModes) {
  fake::Reset();
  fake::AddFile("a.c", std::string(300, 'x') + "\n");
  SetDosNames(1);
  SetLongLines(1);
  EXPECT_EQ(RunOn({"a.c"}), 1);
  EXPECT_EQ(fake::Errors(), "incsift: 'a.c' line 1 too long\n");
  EXPECT_TRUE(fake::DirectoryOpens().empty());
}

TEST(ProgramEntry, DosNamesOnAHostThatFindsThemItself) {
  // The host opens every spelling; the rule names the file by its spelling
  // on disk, once.
  fake::Reset();
  fake::SetFindsDosNames(true);
  fake::AddFile("a.c", "#include \"X.H\"\n#include \"x.h\"\n");
  fake::AddFile("X.H", "");
  fake::AddFile("x.h", "");
  fake::AddDirectoryEntry("", "a.c");
  fake::AddDirectoryEntry("", "x.h");
  EXPECT_EQ(RunOn({"a.c"}), 0);
  EXPECT_EQ(RunOn({"--dos-names", "a.c"}), 0);
  // The first line is from the run without the option, which keeps both spellings. With
  // --dos-names both lead to the listed x.h, which is named once.
  EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c X.H x.h\na.obj:\t\t\ta.c x.h\n");
  EXPECT_EQ(fake::LiveBlocks(), 0);
}

TEST(ProgramEntry, ReleasesTheListingsAfterTheLastArgument) {
  fake::Reset();
  fake::AddFile("a.c", "#include \"INC\\X.H\"\n");
  fake::AddDirectoryEntry("", "inc");
  fake::AddDirectoryEntry("inc/", "x.h");
  EXPECT_EQ(RunOn({"--dos-names", "--long-lines", "a.c"}), 0);
  // INC\X.H is resolved through two listings, of the current directory and of inc/, and their
  // memory must be gone by the end as well.
  EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c inc/x.h\n");
  EXPECT_EQ(fake::LiveBlocks(), 0);
}

// Whatever the options of a run made it hold, the run releases (the copy an
// option given again replaced too): no block is left, and the next run,
// without options, finds and writes as the first run of a program does.
TEST(ProgramEntry, EveryRunReleasesWhatItsOptionsHeld) {
  const std::vector<std::vector<std::string>> runs = {
      {"--include-dir=inc", "a.c"},
      {"--dos-names", "a.c"},
      {"--phony-headers", "--omit-missing", "a.c"},
      {"--target-prefix=o/", "--object-ext=.o", "-t8", "-l20", "a.c"},
      {"--target-prefix=o/", "--target-prefix=p/", "--object-ext=.o",
       "--object-ext=.obj", "a.c"},
      {"--depend-rule", "--output=dep.mk", "a.c"},
      {"--output=dep.mk", "--depend-rule", "--dos-names", "A.C"},
  };
  for (const auto& args : runs) {
    fake::Reset();
    fake::AddFile("a.c", "#include \"X.H\"\n");
    fake::AddFile("inc/X.H", "");
    fake::AddFile("x.h", "");
    fake::AddDirectoryEntry("", "a.c");
    fake::AddDirectoryEntry("", "x.h");
    RunOn(args);
    EXPECT_EQ(fake::LiveBlocks(), 0) << args[0];
    const std::size_t before = fake::Output().size();
    EXPECT_EQ(RunOn({"a.c"}), 0) << args[0];
    EXPECT_EQ(fake::Output().substr(before), "a.obj:\t\t\ta.c X.H\n")
        << args[0];
    EXPECT_EQ(fake::LiveBlocks(), 0) << args[0];
  }
}

// The options that keep copies and collect names: every allocation that
// fails ends the run with "Out of memory", leaves the output file as it was
// and no block behind.
TEST(ProgramEntry, RuleOptionsRunOutOfMemoryCleanly) {
  const std::vector<std::string> args = {"--target-prefix=obj/",
                                         "--object-ext=.o",
                                         "--phony-headers",
                                         "--omit-missing",
                                         "--depend-rule",
                                         "--output=dep.mk",
                                         "a.c",
                                         "b.c"};
  // Builds the host anew for each round, so that the rounds differ only in the allocation that
  // fails.
  auto files = [] {
    fake::Reset();
    fake::AddFile("a.c", "#include \"x.h\"\n#include \"gone.h\"\n");
    fake::AddFile("b.c", "#include \"y.h\"\n#include \"gone.h\"\n");
    fake::AddFile("x.h", "#include \"y.h\"\n");
    fake::AddFile("y.h", "");
  };
  files();
  EXPECT_EQ(RunOn(args), 0);
  // The missing gone.h is left out, and y.h, reached from both sources, appears once in the rule
  // for dep.mk. Only the headers get empty rules, not a.c and b.c.
  EXPECT_EQ(fake::FileBytes("dep.mk"),
            "obj/a.o:\t\ta.c x.h y.h\nobj/b.o:\t\tb.c y.h\n"
            "dep.mk:\t\t\ta.c x.h y.h b.c\nx.h:\ny.h:\n");
  EXPECT_EQ(fake::Output(), "");
  // The undisturbed run gives the number of allocations, and the loop below then fails each of
  // them in turn.
  long allocations = fake::AllocationCount();
  ASSERT_GT(allocations, 4);
  for (int nth = 1; nth <= allocations; nth++) {
    files();
    fake::FailAllocation(nth);
    EXPECT_EQ(RunOn(args), 1) << nth;
    const std::string& errors = fake::Errors();
    // "Out of memory" with its newline is 14 characters. A shorter text would make the subtraction
    // below wrap and substr throw.
    ASSERT_GE(errors.size(), 14u) << nth;
    // Only the end is compared, so other messages may come before it.
    EXPECT_EQ(errors.substr(errors.size() - 14), "Out of memory\n") << nth;
    EXPECT_EQ(fake::FileBytes("dep.mk"), "(none)") << nth;
    EXPECT_FALSE(fake::OutputFileOpen()) << nth;
    EXPECT_EQ(fake::LiveBlocks(), 0) << nth;
  }
}

// Each way the output file can fail is reported once, naming FILE, with
// status 1, and FILE stays as it was.
TEST(ProgramEntry, OutputFileFailuresNameTheFile) {
  enum Failing { MAKE, SYNC, CLOSE, RENAME };
  struct {
    Failing failing;
    std::string message;
  } cases[] = {
      {MAKE, "incsift: Can't create 'out/dep.mk'\n"},
      {SYNC, "incsift: Can't write 'out/dep.mk'\n"},
      {CLOSE, "incsift: Can't write 'out/dep.mk'\n"},
      {RENAME, "incsift: Can't replace 'out/dep.mk'\n"},
  };
  for (auto& c : cases) {
    fake::Reset();
    fake::AddFile("a.c", "");
    fake::AddFile("out/dep.mk", "old\n");
    if (c.failing == MAKE) fake::RefuseOutputFile();
    if (c.failing == SYNC) fake::FailSync();
    if (c.failing == CLOSE) fake::FailCloseWritten();
    if (c.failing == RENAME) fake::FailRename();
    EXPECT_EQ(RunOn({"--output=out/dep.mk", "a.c", "a.c"}), 1) << c.message;
    EXPECT_EQ(fake::Errors(), c.message);
    EXPECT_EQ(fake::FileBytes("out/dep.mk"), "old\n") << c.message;
    EXPECT_EQ(fake::FileBytes("out/.incsift-1"), "(none)") << c.message;
    EXPECT_FALSE(fake::OutputFileOpen()) << c.message;
    EXPECT_EQ(fake::Output(), "") << c.message;
    EXPECT_EQ(fake::LiveBlocks(), 0) << c.message;
  }
}

// The new file is written whole, synced, closed and only then renamed into
// FILE's place, in FILE's own directory; where it holds FILE's bytes, FILE
// is left untouched and the new file removed.
TEST(ProgramEntry, TheOutputFileIsSyncedBeforeItsRename) {
  const std::string rule = "a.obj:\t\t\ta.c\n";
  struct {
    const char* old;  // FILE's bytes before, or null for none
    std::vector<std::string> calls;
  } cases[] = {
      {nullptr,
       {"make out/sub/.incsift-1", "write out/sub/.incsift-1",
        "sync out/sub/.incsift-1", "close out/sub/.incsift-1",
        "rename out/sub/.incsift-1 out/sub/dep.mk"}},
      {"old\n",
       {"make out/sub/.incsift-1", "write out/sub/.incsift-1",
        "sync out/sub/.incsift-1", "close out/sub/.incsift-1",
        "rename out/sub/.incsift-1 out/sub/dep.mk"}},
      {"a.obj:\t\t\ta.c\n",
       {"make out/sub/.incsift-1", "write out/sub/.incsift-1",
        "sync out/sub/.incsift-1", "close out/sub/.incsift-1",
        "remove out/sub/.incsift-1"}},
  };
  for (auto& c : cases) {
    fake::Reset();
    fake::AddFile("a.c", "");
    if (c.old != nullptr) fake::AddFile("out/sub/dep.mk", c.old);
    EXPECT_EQ(RunOn({"--output=out/sub/dep.mk", "a.c"}), 0);
    EXPECT_EQ(fake::FileCalls(), c.calls) << (c.old ? c.old : "(none)");
    EXPECT_EQ(fake::FileBytes("out/sub/dep.mk"), rule);
    EXPECT_EQ(fake::FileBytes("out/sub/.incsift-1"), "(none)");
    EXPECT_EQ(fake::Errors(), "");
  }
}

// A device or a FIFO is written directly, never replaced, and only what
// a run that succeeds buffers reaches it; one whose close fails fails the
// run; an empty name is refused.
TEST(ProgramEntry, ADeviceIsWrittenDirectly) {
  struct {
    std::vector<std::string> args;
    bool closeFails;
    int status;
    std::string bytes;  // what the device holds after the run
    std::vector<std::string> calls;
    std::string errors;
  } cases[] = {
      {{"--output=dev/fifo", "a.c"},
       false,
       0,
       "a.obj:\t\t\ta.c\n",
       {"open dev/fifo", "write dev/fifo", "close dev/fifo"},
       ""},
      {{"--output=dev/fifo", "a.c", "gone.c"},
       false,
       1,
       "",
       {"open dev/fifo", "close dev/fifo"},
       "incsift: Can't open 'gone.c'\n"},
      {{"--output=dev/fifo", "a.c"},
       true,
       1,
       "a.obj:\t\t\ta.c\n",
       {"open dev/fifo", "write dev/fifo", "close dev/fifo"},
       "incsift: Can't write 'dev/fifo'\n"},
      {{"--output=", "a.c"}, false, 1, "", {}, "--output needs a file name\n"},
  };
  for (auto& c : cases) {
    fake::Reset();
    fake::AddFile("a.c", "");
    fake::AddSpecialFile("dev/fifo", "");
    if (c.closeFails) fake::FailCloseWritten();
    EXPECT_EQ(RunOn(c.args), c.status) << c.errors;
    EXPECT_EQ(fake::FileBytes("dev/fifo"), c.bytes) << c.errors;
    EXPECT_EQ(fake::FileCalls(), c.calls) << c.errors;
    EXPECT_EQ(fake::Errors(), c.errors);
    EXPECT_EQ(fake::Output(), "");
    EXPECT_FALSE(fake::OutputFileOpen());
  }
}

// A failed write to standard output before the output file fails the run,
// and the output file is then not replaced.
TEST(ProgramEntry, AFailedStandardOutputKeepsTheOutputFile) {
  fake::Reset();
  fake::AddFile("a.c", "");
  fake::AddFile("dep.mk", "old\n");
  fake::FailOutput();
  // The option applies from its place on: the first a.c goes to standard output, where the write
  // fails, and the second to dep.mk.
  EXPECT_EQ(RunOn({"a.c", "--output=dep.mk", "a.c"}), 1);
  EXPECT_EQ(fake::Errors(), "incsift: Can't write standard output\n");
  EXPECT_EQ(fake::FileBytes("dep.mk"), "old\n");
}

}  // namespace
