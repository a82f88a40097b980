// Runs the real incsift binary on a table of cases: each case gets a fresh
// temporary directory holding its files, the argument vector goes to the
// program with no shell in between, and standard output, standard error and
// the exit status are compared exactly.
#ifndef INCSIFT_TESTS_E2E_RUNNER_H
#define INCSIFT_TESTS_E2E_RUNNER_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

enum FileType {
  REGULAR,    // `bytes` is the content
  DIRECTORY,  // an empty directory
  SYMLINK,    // a symbolic link to `bytes`
  FIFO,       // a named pipe that nobody writes
  SLOW_FIFO,  // a named pipe whose writer sends `bytes` in two halves,
              // pausing between them, then closes it
};

// DOS attribute bits, which a Windows host reads from the file's
// user.DOSATTRIB extended attribute.
const unsigned HIDDEN = 0x2;
const unsigned SYSTEM = 0x4;

struct File {
  std::string path;
  std::string bytes;
  FileType type = REGULAR;
  unsigned attributes = 0;
  int mode = -1;  // permission bits set once every file is made; -1: as made
};

enum OutputTarget {
  CAPTURED,             // a file that the runner reads back
  DEV_FULL,             // /dev/full: every write fails
  CLOSED,               // standard output closed
  BROKEN_PIPE,          // a pipe whose reader has gone
  BROKEN_PIPE_IGNORING  // the same, with SIGPIPE ignored
};

struct Case {
  std::string name;
  std::vector<File> files;
  std::vector<std::string> args;  // after the program's name
  std::string out;
  std::string err;
  int status = 0;
  OutputTarget output = CAPTURED;
  bool posixOnly = false;  // shows what only a POSIX host does
  // Run as an unprivileged user when the tests run as root, so that
  // permission bits are enforced.
  bool unprivileged = false;
  // The limit on open files the program runs under (0: as inherited). The
  // program starts with its three standard streams alone open.
  int openFiles = 0;
};

// Whether the binary under test is the Windows build (INCSIFT_WINDOWS_BUILD
// names its directory): its standard streams end lines with CR LF.
bool OnWindows();

// What a text stream of the host under test makes of `text`.
std::string AsWritten(const std::string& text);

// Skips the current test when the binary is the Windows build.
#define SKIP_UNLESS_POSIX()                                             \
  do {                                                                  \
    if (e2e::OnWindows())                                               \
      GTEST_SKIP()                                                      \
          << "POSIX behaviour only: not run against the Windows build"; \
  } while (0)

// One entry of a case's directory, as the runner found it.
struct Entry {
  std::string bytes;  // of a regular file
  unsigned long long inode = 0;
  long long modified = 0;   // the time stamp, in nanoseconds
  unsigned mode = 0;        // the type and permission bits
  unsigned attributes = 0;  // the DOS attributes a Windows host keeps
};

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended it
  // The case's directory just before the program started and just after
  // it ended, by path within it.
  std::map<std::string, Entry> before, after;
};

// gtest names a case by its name alone.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Runs `binary` in a new temporary directory made from `files`.
Result Run(const std::string& binary, const std::vector<File>& files,
           const std::vector<std::string>& args, OutputTarget output,
           bool closeInput = false, bool unprivileged = false,
           int openFiles = 0);

// Runs the Windows start-up on the raw command line `commandLine` (the
// program's name included) through the launcher beside incsift.exe.
Result RunRaw(const std::vector<File>& files, const std::string& commandLine);

// Makes tabs, CRs, NULs and other control bytes visible, one line of text a
// line, for readable failures.
std::string Visible(const std::string& bytes);

// The path of the binary under test.
std::string Binary();

// Checks one case; used by the parameterized tests.
void Check(const Case& c);

// A test name made of the case's name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info);

// Checks every case of the array `cases` as one test of the suite `suite`.
#define E2E_TABLE(suite, cases)                                     \
  class suite : public ::testing::TestWithParam<e2e::Case> {};      \
  TEST_P(suite, Run) { e2e::Check(GetParam()); }                    \
  INSTANTIATE_TEST_SUITE_P(Rows, suite, ::testing::ValuesIn(cases), \
                           e2e::CaseName)

}  // namespace e2e

#endif
