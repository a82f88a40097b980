// --output=FILE and --depend-rule: FILE is written, left untouched or
// replaced whole, and never changed by a run that fails or is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "rule_tree.h"
#include "runner.h"

namespace {

using e2e::File;

using rule_tree::A_RULE;
using rule_tree::B_RULE;
using rule_tree::GONE;
using rule_tree::TREE;

// Run compares these two words with `wanted` as text, so they take the place of real contents in
// that field. UNCHANGED asks for more than equal bytes: the inode, the modification time and the
// mode must be the same too, and the row has to list FILE among its files.
const char* const UNCHANGED = "(unchanged)";  // FILE exactly as it was
// Means that the listing taken after the run has no entry of that path. It also fits /dev/null and
// the empty name, which are not entries of the tree.
const char* const ABSENT = "(absent)";        // no FILE after the run

// One row of the table. The rows are filled in by position, so a new field belongs at the end with
// a default, or all the rows shift. Most rows stop at `status`; one that sets `unprivileged` must
// spell out `posixOnly` before it.
struct OutputCase {
  std::string name;
  std::vector<File> files;
  std::vector<std::string> args;
  // The path to look up in the listings, relative to the tree. It need not be what --output names:
  // the row with two --output options watches one.mk, and a two.mk made by mistake would be caught
  // as left behind.
  std::string file;    // FILE
  // Written with plain "\n" here; Run passes it through AsWritten before comparing, as it does
  // with `out` and `err`, so that one table serves both hosts.
  std::string wanted;  // its bytes after the run, UNCHANGED or ABSENT
  std::string out;     // standard output
  std::string err;
  int status;
  // Set for the rows that rest on permission bits, on /dev/null or on --dos-names.
  bool posixOnly = false;
  // Asks the runner for a run without root's rights. Permission bits do not hold root back, so
  // under root the directory of mode 0555 would take a new file after all and the row would fail.
  bool unprivileged = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutputCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// Takes the list by value, so a row can add a file to TREE while TREE itself stays as it is for
// the other rows.
std::vector<File> With(std::vector<File> files, const File& file) {
  files.push_back(file);
  return files;
}

// A file of the tree as the host under test writes its text files.
File Written(const std::string& path, const std::string& text, int mode = -1) {
  // The row where the rules are the same depends on this conversion: the program leaves FILE alone
  // when the bytes equal its own output, so the file must start with the line ends that the
  // program writes on that host.
  File file{path, e2e::AsWritten(text)};
  // The 0640 of one row differs from the 0644 that a new file gets under the common umask 022, so
  // a replacement that forgot to carry the mode over would show.
  file.mode = mode;
  return file;
}

// `file`, marked hidden and system for a Windows host.
File Hidden(File file) {
  // Run compares these two bits on a Windows host alone. Elsewhere the row still runs, as one more
  // plain replacement.
  file.attributes = e2e::HIDDEN | e2e::SYSTEM;
  return file;
}

std::vector<OutputCase> Cases() {
  // What a.c and b.c give together, in that order. Two rows alter it slightly to test the
  // comparison with the old FILE: a changed first byte keeps the length, so comparing sizes would
  // not notice it, and an "x" behind the end keeps all the rules as a prefix, so comparing just
  // the bytes written would not notice that.
  const std::string RULES = A_RULE + B_RULE;
  File directory{"d", "", e2e::DIRECTORY};
  File readOnly{"ro", "", e2e::DIRECTORY};
  // Read and search without write: the old ro/dep.mk can be reached, but no new file can be made
  // beside it, so the run has to fail with "Can't create" and leave FILE alone.
  readOnly.mode = 0555;
  File writable{"ro/open", "", e2e::DIRECTORY};
  // Open to all, because the run is not the owner's. The directory above stays at 0555, so the row
  // passes only if the new file is made in ro/open, next to FILE, and not further up.
  writable.mode = 0777;
  return {
      {"written",
       TREE,
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       RULES,
       "",
       GONE,
       0},
      {"the rules before the option go to standard output",
       TREE,
       {"a.c", "--output=dep.mk", "b.c"},
       "dep.mk",
       B_RULE,
       A_RULE,
       GONE,
       0},
      {"in another directory",
       With(TREE, directory),
       {"--output=d/dep.mk", "b.c"},
       "d/dep.mk",
       B_RULE,
       "",
       "",
       0},
      {"untouched when the rules are the same",
       With(TREE, Written("dep.mk", RULES)),
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       UNCHANGED,
       "",
       GONE,
       0},
      {"replaced when they differ, and its mode kept",
       With(TREE, Written("dep.mk", A_RULE + "old\n", 0640)),
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       RULES,
       "",
       GONE,
       0},
      {"replaced when they differ, and its attributes kept",
       With(TREE, Hidden(Written("dep.mk", "old\n"))),
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       RULES,
       "",
       GONE,
       0},
      {"replaced when one byte differs",
       With(TREE, Written("dep.mk", "b" + RULES.substr(1))),
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       RULES,
       "",
       GONE,
       0},
      {"replaced when only its end differs",
       With(TREE, Written("dep.mk", RULES + "x")),
       {"--output=dep.mk", "a.c", "b.c"},
       "dep.mk",
       RULES,
       "",
       GONE,
       0},
      {"unchanged when a later source fails",
       With(TREE, Written("dep.mk", "old\n")),
       {"--output=dep.mk", "a.c", "missing.c", "b.c"},
       "dep.mk",
       UNCHANGED,
       "",
       GONE + "incsift: Can't open 'missing.c'\n",
       1},
      {"not made when a later argument fails",
       TREE,
       {"--output=dep.mk", "b.c", "-x"},
       "dep.mk",
       ABSENT,
       "",
       "Unknown option: '-x'\n",
       1},
      {"a directory that cannot be written",
       {{"a.c", ""}, readOnly, {"ro/dep.mk", "old\n"}},
       {"--output=ro/dep.mk", "a.c"},
       "ro/dep.mk",
       UNCHANGED,
       "",
       "incsift: Can't create 'ro/dep.mk'\n",
       1,
       true,
       true},
      {"in its own directory, where the one above cannot be written",
       {{"a.c", ""}, readOnly, writable, {"ro/open/dep.mk", "old\n"}},
       {"--output=ro/open/dep.mk", "a.c"},
       "ro/open/dep.mk",
       "a.obj:\t\t\ta.c\n",
       "",
       "",
       0,
       true,
       true},
      {"a device is written, and never replaced",
       TREE,
       {"--output=/dev/null", "a.c", "b.c"},
       "/dev/null",
       ABSENT,
       "",
       GONE,
       0,
       true},
      {"an empty name",
       TREE,
       {"--output=", "b.c"},
       "",
       ABSENT,
       "",
       "--output needs a file name\n",
       1},
      {"a directory that does not exist",
       {{"a.c", ""}},
       {"--output=none/dep.mk", "a.c"},
       "none/dep.mk",
       ABSENT,
       "",
       "incsift: Can't create 'none/dep.mk'\n",
       1},
      {"FILE a directory",
       {{"a.c", ""}, directory},
       {"--output=d", "a.c"},
       "d",
       UNCHANGED,
       "",
       "incsift: Can't create 'd'\n",
       1},
      {"given twice",
       {{"a.c", ""}},
       {"--output=one.mk", "--output=two.mk", "a.c"},
       "one.mk",
       ABSENT,
       "",
       "Output file given twice: 'two.mk'\n",
       1},
      {"from a response file",
       With(TREE, {"list.rsp", "--output=dep.mk\r\nb.c\r\n"}),
       {"@list.rsp"},
       "dep.mk",
       B_RULE,
       "",
       "",
       0},
      {"--version writes to standard output and leaves FILE alone",
       With(TREE, Written("dep.mk", "old\n")),
       {"--output=dep.mk", "b.c", "--version"},
       "dep.mk",
       UNCHANGED,
       "incsift " INCSIFT_DECLARED_VERSION "\n",
       "",
       0},
      // --depend-rule
      {"the depend rule names every source and every file opened",
       TREE,
       {"--output=dep.mk", "--depend-rule", "a.c", "b.c"},
       "dep.mk",
       RULES + "dep.mk:\t\t\ta.c x.h y.h z.h b.c\n",
       "",
       GONE,
       0},
      {"the depend rule names a source that includes nothing",
       With(TREE, {"e.c", "int x;\n"}),
       {"--output=dep.mk", "--depend-rule", "e.c", "b.c"},
       "dep.mk",
       "e.obj:\t\t\te.c\n" + B_RULE + "dep.mk:\t\t\te.c b.c z.h x.h\n",
       "",
       "",
       0},
      {"the depend rule of the sources after the option",
       TREE,
       {"--output=dep.mk", "a.c", "--depend-rule", "b.c"},
       "dep.mk",
       RULES + "dep.mk:\t\t\tb.c z.h x.h\n",
       "",
       GONE,
       0},
      {"the depend rule names an angle name by the path found, or not at all",
       {{"a.c", "#include <x.h>\n#include <sys.h>\n#  include \"y.h\"\n"},
        {"inc/x.h", ""},
        {"y.h", ""}},
       {"--compiler-includes", "--include-dir=inc", "--output=dep.mk",
        "--depend-rule", "a.c"},
       "dep.mk",
       "a.obj:\t\t\ta.c inc/x.h y.h\ndep.mk:\t\t\ta.c inc/x.h y.h\n",
       "",
       "",
       0},
      {"the depend rule, wrapped, before the phony rules",
       TREE,
       {"-l30", "--phony-headers", "--depend-rule", "--omit-missing",
        "--output=sub.mk", "a.c", "b.c"},
       "sub.mk",
       "a.obj:\t\t\ta.c x.h y.h \\\n\t\t\t\tz.h\n"
       "b.obj:\t\t\tb.c z.h x.h\n"
       "sub.mk:\t\t\ta.c x.h y.h \\\n\t\t\t\tz.h b.c\n"
       "x.h:\ny.h:\nz.h:\n",
       "",
       GONE,
       0},
      {"the depend rule leaves out a missing file, the phony rules do not",
       TREE,
       {"--phony-headers", "--depend-rule", "--output=dep.mk", "a.c"},
       "dep.mk",
       A_RULE + "dep.mk:\t\t\ta.c x.h y.h z.h\n" +
           "x.h:\ngone.h:\ny.h:\nz.h:\n",
       "",
       GONE,
       0},
      {"the depend rule with --dos-names names the files found",
       {{"A.C", "#include \"X.H\"\n#include \"Gone.h\"\n"},
        {"x.h", "#include \"inc\\Y.H\"\n"},
        {"inc/y.h", ""}},
       {"--dos-names", "--depend-rule", "--output=dep.mk", "A.C"},
       "dep.mk",
       "A.OBJ:\t\t\tA.C x.h Gone.h inc/y.h\n"
       "dep.mk:\t\t\tA.C x.h inc/y.h\n",
       "",
       "incsift: Warning: can't open 'Gone.h'\n",
       0,
       true},
      {"the depend rule names each source by its path on disk, its own rule "
       "by the spelling given",
       {{"main.c", "#include \"X.H\"\n"},
        {"x.h", ""},
        {"src2/main.RC", "#include \"x.H\"\n"}},
       {"--dos-names", "--depend-rule", "--output=dep.mk", "MAIN.C",
        "Src2\\main.rc"},
       "dep.mk",
       "MAIN.OBJ:\t\tMAIN.C x.h\n"
       "Src2\\main.res:\tSrc2\\main.rc x.h\n"
       "dep.mk:\t\t\tmain.c x.h src2/main.RC\n",
       "",
       "",
       0,
       true},
      {"the depend rule and the empty rules for wmake",
       TREE,
       {"--make=wmake", "-l30", "--phony-headers", "--depend-rule",
        "--omit-missing", "--output=sub.mk", "a.c", "b.c"},
       "sub.mk",
       "a.obj:\t\t\ta.c x.h y.h &\n\t\t\t\tz.h\n"
       "b.obj:\t\t\tb.c z.h x.h\n"
       "sub.mk:\t\t\ta.c x.h y.h &\n\t\t\t\tz.h b.c\n"
       ".NOCHECK\nx.h:\n\t@%null\ny.h:\n\t@%null\nz.h:\n\t@%null\n",
       "",
       GONE,
       0},
      {"an unknown make leaves the output file as it was",
       With(TREE, Written("dep.mk", "old\n")),
       {"--output=dep.mk", "b.c", "--make=nmake", "a.c"},
       "dep.mk",
       UNCHANGED,
       "",
       "Unknown make: 'nmake' (posix or wmake)\n",
       1},
      {"the depend rule needs an output file",
       TREE,
       {"--depend-rule", "b.c"},
       "dep.mk",
       ABSENT,
       B_RULE,
       "--depend-rule needs --output=FILE\n",
       1},
      {"no depend rule after a failure",
       With(TREE, Written("dep.mk", "old\n")),
       {"--depend-rule", "--output=dep.mk", "b.c", "missing.c"},
       "dep.mk",
       UNCHANGED,
       "",
       "incsift: Can't open 'missing.c'\n",
       1},
  };
}

class Output : public ::testing::TestWithParam<OutputCase> {};

// The state of `path` in a listing, for the messages.
std::string Describe(const std::map<std::string, e2e::Entry>& listing,
                     const std::string& path) {
  auto entry = listing.find(path);
  if (entry == listing.end()) return "(none)";
  // Shows the contents, so that a failure tells what was written where no FILE was wanted.
  return e2e::Visible(entry->second.bytes);
}

// Runs one row and checks it from the outside in: the streams and the status, then FILE, then the
// rest of the tree. The first checks use EXPECT, so a wrong message does not hide what happened to
// FILE. ASSERT stands where the next lines go through an iterator that may be end().
TEST_P(Output, Run) {
  const OutputCase& c = GetParam();
  if (c.posixOnly) SKIP_UNLESS_POSIX();
  e2e::Result result = e2e::Run(e2e::Binary(), c.files, c.args, e2e::CAPTURED,
                                false, c.unprivileged);
  EXPECT_EQ(e2e::Visible(result.out), e2e::Visible(e2e::AsWritten(c.out)))
      << "standard output";
  EXPECT_EQ(e2e::Visible(result.err), e2e::Visible(e2e::AsWritten(c.err)))
      << "standard error";
  EXPECT_EQ(result.status, c.status) << "exit status";

  // Either lookup may find nothing: `before` where the row starts without FILE, `after` where none
  // was made or FILE lies outside the tree.
  auto before = result.before.find(c.file);
  auto after = result.after.find(c.file);
  if (c.wanted == UNCHANGED) {
    // Guards the reads through `before` below; a row that wants UNCHANGED without listing FILE
    // stops here.
    ASSERT_NE(before, result.before.end());
    ASSERT_NE(after, result.after.end()) << "FILE is gone";
    EXPECT_EQ(e2e::Visible(after->second.bytes),
              e2e::Visible(before->second.bytes));
    // Equal bytes would also result from writing the same rules again. A new inode gives away a
    // replacement and a new time gives away a write in place, and either could make a later make
    // run do needless work.
    EXPECT_EQ(after->second.inode, before->second.inode) << "FILE replaced";
    EXPECT_EQ(after->second.modified, before->second.modified)
        << "FILE written";
    EXPECT_EQ(after->second.mode, before->second.mode);
  } else if (c.wanted == ABSENT) {
    EXPECT_EQ(after, result.after.end()) << Describe(result.after, c.file);
  } else {
    ASSERT_NE(after, result.after.end()) << "no FILE";
    EXPECT_EQ(e2e::Visible(after->second.bytes),
              e2e::Visible(e2e::AsWritten(c.wanted)));
    // FILE was there and had to change. While the new file is being written the old one still
    // exists, so the two cannot share an inode number, and a difference is certain if FILE was
    // replaced; an equal number means it was written in place.
    if (before != result.before.end()) {
      // Replaced in one rename: a new file in its place.
      EXPECT_NE(after->second.inode, before->second.inode);
      if (e2e::OnWindows()) {
        const unsigned KEPT = e2e::HIDDEN | e2e::SYSTEM;
        // The mask limits the check to the two bits that Hidden sets, as others may rightly differ
        // on a new file.
        EXPECT_EQ(after->second.attributes & KEPT,
                  before->second.attributes & KEPT)
            << "attributes";
      } else {
        EXPECT_EQ(after->second.mode, before->second.mode) << "mode";
      }
    } else if (!e2e::OnWindows()) {
      // The umask can be read only by setting it, so it is set to 0 and put back at once.
      mode_t mask = umask(0);
      umask(mask);
      // A FILE made for the first time must get the mode of any ordinary new file, not a narrower
      // one from a temporary file: with umask 022 that is 0666 less 022, so 0644. The mask 07777
      // drops the file type, which `mode` holds as well.
      EXPECT_EQ(after->second.mode & 07777, 0666u & ~mask) << "mode";
    }
  }
  // Nothing else is left behind, and nothing else changed.
  for (const auto& [path, entry] : result.after) {
    // FILE has been judged above by the row's own terms.
    if (path == c.file) continue;
    auto old = result.before.find(path);
    // An entry that is new here, such as a temporary file that was not removed or renamed, fails
    // the row even when FILE itself is right.
    if (old == result.before.end()) {
      ADD_FAILURE() << "left behind: " << path;
    } else if (S_ISREG(entry.mode)) {
      EXPECT_EQ(entry.bytes, old->second.bytes) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Output, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           // GoogleTest takes letters, digits and underscores in these names and
                           // refuses duplicates. Other characters become '_', so "--version
                           // writes" turns into "__version_writes", and two rows must still differ
                           // after that.
                           std::string name;
                           // The cast below is needed because isalnum is undefined for a negative
                           // value, which a plain char may hold.
                           for (char c : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(c))
                                         ? c
                                         : '_';
                           return name;
                         });

// A temporary directory of a test's own, removed with it.
struct Scratch {
  std::string path;
  // mkdtemp writes the name it chose over the X's, hence the local array in place of a string
  // literal. On failure `path` stays empty, and each test asserts on that before it uses the
  // directory.
  Scratch() {
    char base[] = "/tmp/incsift-output-XXXXXX";
    if (mkdtemp(base) != nullptr) path = base;
  }
  // Runs also when an ASSERT returns early from a test. The error_code keeps a failed removal from
  // throwing out of the destructor, and an empty path removes nothing.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Starts the binary under test in `directory` with `args`, its standard
// streams sent to /dev/null; returns its process id.
pid_t Start(const std::string& directory, std::vector<std::string> args) {
  std::string binary = e2e::Binary();
  if (e2e::OnWindows()) {
    // The program goes in first and its loader in front of it further down, so {"--output=dep.mk",
    // "a.c"} ends up as the loader, the binary, "--output=dep.mk" and "a.c".
    args.insert(args.begin(), binary);
    // The bare name is the fallback, which execvp then looks up in PATH.
    binary = access("/usr/lib/wine/wine64", X_OK) == 0 ? "/usr/lib/wine/wine64"
                                                       : "wine64";
    setenv("WINEDEBUG", "-all", 1);
  }
  // Becomes argv[0], the name a program expects in front of its arguments.
  args.insert(args.begin(), binary);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The directory changes before execvp, so a relative path to the binary would be looked up in
    // `directory`. _exit ends the child without flushing the stream buffers it shares a copy of
    // with the test, and without running the test's exit handlers.
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change from here to execvp. The
    // null pointer behind them marks the end of the list.
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    execvp(binary.c_str(), argv.data());
    _exit(127);
  }
  // The caller owns the child and has to collect it with waitpid.
  return child;
}

// Killed after its first rule, while it waits for a FIFO source that never
// ends, the run leaves FILE as it was: the first rule, longer than any
// buffer, has reached the new file beside it by then.
TEST(OutputKilled, LeavesTheFileAsItWas) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& dir = scratch.path;
  std::string source;
  // Each name is 208 to 210 bytes long, below the usual limit of 255 for a file name, and 400 of
  // them make a rule of more than 83,000 bytes.
  for (int i = 0; i < 400; i++) {
    std::string name = "header_" + std::string(200, 'h') + std::to_string(i);
    // The headers exist but are empty, so they add their names to the rule and nothing more.
    std::ofstream(dir + "/" + name) << "";
    source += "#include \"" + name + "\"\n";
  }
  std::ofstream(dir + "/a.c") << source;
  std::ofstream(dir + "/dep.mk") << "old\n";
  ASSERT_EQ(mkfifo((dir + "/slow.c").c_str(), 0644), 0);
  // Held open for writing and never written: the program's read waits.
  int writer = open((dir + "/slow.c").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  struct stat old;
  ASSERT_EQ(stat((dir + "/dep.mk").c_str(), &old), 0);
  // Taken before the start, so that any other name seen later was made by the program.
  std::vector<std::string> known;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    known.push_back(entry.path().filename().string());

  // The order matters: a.c is finished and its rule written before the program comes to slow.c and
  // stops there.
  pid_t child = Start(dir, {"--output=dep.mk", "a.c", "slow.c"});
  // Waits for the new file to hold the first rule's first bytes.
  bool written = false;
  // Up to 600 waits of 50 ms, so 30 seconds at the most; the loop ends as soon as the file is
  // seen.
  for (int tries = 0; tries < 600 && !written; tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      // A size above 0 is required because the new file exists, empty, before any rule has reached
      // it.
      if (std::find(known.begin(), known.end(), name) == known.end() &&
          entry.is_regular_file() && entry.file_size() > 0)
        written = true;
    }
  }
  // And a moment more, for the program to reach the FIFO.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // SIGKILL cannot be caught, so the program gets no chance to tidy up. The new file may therefore
  // remain, and the test checks FILE alone.
  kill(child, SIGKILL);
  int status = 0;
  // Collects the child before FILE is read, so nothing can still be writing.
  waitpid(child, &status, 0);
  close(writer);
  EXPECT_TRUE(written) << "the first rule never reached the new file";
  // A run that had ended by itself would have an exit status here, and the checks below would say
  // nothing about being killed.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

  struct stat now;
  ASSERT_EQ(stat((dir + "/dep.mk").c_str(), &now), 0);
  std::ifstream in(dir + "/dep.mk");
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "old\n");
  // The inode and the time, down to the nanosecond, rule out that FILE was replaced or written
  // again with the same bytes.
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
}

// A FIFO named by --output is written directly: its reader gets the rules,
// and it stays the FIFO it was, with nothing made beside it.
TEST(OutputFifo, ItsReaderGetsTheRules) {
  SKIP_UNLESS_POSIX();
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& dir = scratch.path;
  std::ofstream(dir + "/a.c") << "#include \"x.h\"\n";
  std::ofstream(dir + "/x.h") << "";
  const std::string fifo = dir + "/rules";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string got;
  // Opening a FIFO for reading waits until someone opens it for writing, so the reader needs a
  // thread of its own while this one starts the program.
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    // read returns 0 once the last writer has closed the FIFO, which ends the loop; a failed open
    // ends it before the first read.
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    if (fd >= 0) close(fd);
  });
  pid_t child = Start(dir, {"--output=rules", "a.c"});
  int status = 0;
  waitpid(child, &status, 0);
  // `got` belongs to the reader until the join, and may be looked at only after it.
  reader.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "a.obj:\t\t\ta.c x.h\n");
  struct stat after;
  ASSERT_EQ(stat(fifo.c_str(), &after), 0);
  // A program that renamed a new file over the name would leave a regular file here.
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    entries++;
  }
  EXPECT_EQ(entries, 3) << "a.c, x.h and the FIFO";
}

// A file that the program may not replace: in a directory open to all
// with the sticky bit, a file of another user's. The new file is made and
// removed again, and the file stays as it was.
TEST(OutputReplace, FailsWithAMessageNamingTheFile) {
  SKIP_UNLESS_POSIX();
  // The old file must belong to a user other than the one the program runs as, and it takes root
  // to start a run under another user.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to own a file the program runs without";
  File shared{"shared", "", e2e::DIRECTORY};
  // Open to all, so making the new file succeeds; the sticky bit lets only the owner of a file or
  // of the directory, or root, rename over it or remove it. The run thus gets past "Can't create"
  // and fails at the last step, with "Can't replace".
  shared.mode = 01777;
  e2e::Result result =
      e2e::Run(e2e::Binary(), {{"a.c", ""}, shared, {"shared/dep.mk", "old\n"}},
               {"--output=shared/dep.mk", "a.c"}, e2e::CAPTURED, false, true);
  EXPECT_EQ(result.err, "incsift: Can't replace 'shared/dep.mk'\n");
  EXPECT_EQ(result.status, 1);
  // Stands before the lookups below, because operator[] adds an empty entry for a path that is not
  // there and would change the sizes.
  EXPECT_EQ(result.after.size(), result.before.size()) << "left behind";
  EXPECT_EQ(result.after["shared/dep.mk"].bytes, "old\n");
  EXPECT_EQ(result.after["shared/dep.mk"].inode,
            result.before["shared/dep.mk"].inode);
}

}  // namespace
