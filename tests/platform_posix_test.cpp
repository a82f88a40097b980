// The POSIX host layer against real files, FIFOs and handle limits, in a
// temporary directory of its own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/output.h"
#include "host/platform.h"

namespace {

class PlatformPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/incsift-platform-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
  }

  void TearDown() override {
    for (const std::string& path : made_) unlink(path.c_str());
    rmdir(dir_.c_str());
  }

  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
    made_.push_back(path);
    return path;
  }

  // Opens `path`, reads it to its end as the text files do (one read, then
  // the host asked) and closes it. Returns the bytes read, or "failed".
  static std::string ReadWhole(const std::string& path) {
    int handle = PlatformOpen(path.c_str());
    if (handle < 0) return "failed";
    char buffer[8192];
    long count = PlatformRead(handle, buffer, sizeof buffer);
    std::string read = count >= 0 ? std::string(buffer, count) : "failed";
    if (count >= 0 && PlatformAtEnd(handle, count) != 1) read = "not at end";
    PlatformClose(handle);
    return read;
  }

  std::string dir_;
  std::vector<std::string> made_;
};

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(PlatformPosix, AFileThatGrowsAfterItsReadIsReadOnFromWhereItWas) {
  std::string path = Make("grows.h", std::string(100, 'a'));
  int handle = PlatformOpen(path.c_str());
  ASSERT_GE(handle, 0);
  char buffer[8192];
  ASSERT_EQ(PlatformRead(handle, buffer, sizeof buffer), 100);
  int more = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(write(more, "bbbbb", 5), 5);
  close(more);
  EXPECT_EQ(PlatformAtEnd(handle, 100), 0);
  ASSERT_EQ(PlatformRead(handle, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "bbbbb");
  EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 0);
  PlatformClose(handle);
}

// Files read to their end are closed in batches. Whatever the order in
// which the handles come and go, a handle still in use is never among
// them, and a file opened later reads as ever.
TEST_F(PlatformPosix, FilesInUseStayOpenWhileTheFilesReadAreClosed) {
  std::string held = Make("held.h", "held\n");
  std::string done = Make("done.h", "done\n");
  std::vector<int> inUse;
  for (int i = 0; i < 300; i++) {
    // Every so often a file stays open among the ones closed, the way a
    // response file stays open while the sources it names are read.
    if (i % 37 == 5) {
      inUse.push_back(PlatformOpen(held.c_str()));
      ASSERT_GE(inUse.back(), 0);
    }
    ASSERT_EQ(ReadWhole(done), "done\n") << i;
  }
  for (int handle : inUse) {
    ASSERT_TRUE(IsOpen(handle)) << handle;
    char buffer[16];
    EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 5) << handle;
    PlatformClose(handle);
  }
}

// The other end of a FIFO may be waiting for the reader to go, so its
// close is not put off: a writer then finds no reader.
TEST_F(PlatformPosix, AFifoIsClosedAtOnce) {
  std::string fifo = dir_ + "/pipe.h";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  made_.push_back(fifo);
  std::string plain = Make("plain.h", "plain\n");
  for (int round = 0; round < 3; round++) {
    int handle = PlatformOpen(fifo.c_str());
    ASSERT_GE(handle, 0);
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "x\n", 2), 2);
    close(writer);
    char buffer[8192];
    ASSERT_EQ(PlatformRead(handle, buffer, sizeof buffer), 2);
    EXPECT_EQ(PlatformAtEnd(handle, 2), 0);
    EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 0);
    PlatformClose(handle);
    int late = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    int error = errno;
    if (late >= 0) close(late);
    ASSERT_EQ(late, -1) << "the FIFO still has a reader";
    EXPECT_EQ(error, ENXIO);
    // Regular files closed in between must not change that.
    ASSERT_EQ(ReadWhole(plain), "plain\n");
  }
}

// With few handles to spare, the files waiting to be closed are closed
// when an open needs their handles.
TEST_F(PlatformPosix, OpensWhenTheFilesWaitingToBeClosedHoldEveryHandle) {
  std::string path = Make("one.h", "one\n");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest = open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest, 0);
  close(lowest);
  struct rlimit few = saved;
  few.rlim_cur = static_cast<rlim_t>(lowest) + 8;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<std::string> read;
  std::vector<int> listed;
  for (int i = 0; i < 200; i++) {
    read.push_back(ReadWhole(path));
    // In the second half a directory is listed after every file.
    if (i < 100) continue;
    listed.push_back(PlatformOpenDirectory(dir_.c_str()));
    if (listed.back() >= 0) PlatformCloseDirectory(listed.back());
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  for (int i = 0; i < 200; i++) EXPECT_EQ(read[i], "one\n") << i;
  for (int handle : listed) EXPECT_GE(handle, 0);
}

// Reading ahead opens regular files only, and opens nothing else at all: a
// FIFO's writer that waits for a reader is still waiting afterwards.
TEST_F(PlatformPosix, OnlyRegularFilesAreOpenedAhead) {
  std::string plain = Make("plain.h", "plain\n");
  std::string fifo = dir_ + "/pipe.h";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  made_.push_back(fifo);
  std::string link = dir_ + "/link.h";
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  made_.push_back(link);
  std::atomic<bool> writing{false};
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
    writing = true;
    if (fd >= 0) close(fd);
  });
  long size = -1;
  int handle = PlatformOpenAhead(plain.c_str(), 100, &size);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(size, 6);
  char buffer[16];
  EXPECT_EQ(PlatformRead(handle, buffer, sizeof buffer), 6);
  PlatformCloseAhead(handle);
  EXPECT_FALSE(IsOpen(handle));
  handle = PlatformOpenAhead(link.c_str(), 100, &size);
  EXPECT_GE(handle, 0);
  if (handle >= 0) PlatformCloseAhead(handle);
  for (const std::string& path :
       {fifo, std::string("/dev/null"), std::string("/dev/tty"), dir_,
        dir_ + "/missing.h"})
    EXPECT_EQ(PlatformOpenAhead(path.c_str(), 100, &size), -1) << path;
  EXPECT_EQ(PlatformOpenAhead(plain.c_str(), 5, &size), -1) << "too large";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(writing) << "the FIFO was opened";
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets it go
  writer.join();
  close(reader);
}

// When the walk runs short of handles while readers ahead hold some, its
// open waits for them to be closed, and from then on nothing is opened
// ahead. Ends the process: 0 when all of that holds. Run in a process of
// its own, with no file of an earlier test waiting to be closed.
[[noreturn]] void HandBack(const std::string& path) {
  // The reader starts before the limit is lowered and ends after it is
  // raised again: a sanitizer's checks where a thread starts and ends may
  // want handles of their own.
  std::vector<int> ahead;
  std::atomic<int> step{0};
  std::thread reader([&] {
    step = 1;
    while (step != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int handle : ahead) PlatformCloseAhead(handle);
    while (step != 3) std::this_thread::yield();
  });
  while (step != 1) std::this_thread::yield();
  struct rlimit saved, few;
  int lowest = open("/dev/null", O_RDONLY);
  if (lowest < 0 || getrlimit(RLIMIT_NOFILE, &saved) != 0) _exit(10);
  few = saved;
  close(lowest);
  few.rlim_cur = static_cast<rlim_t>(lowest) + 4;
  if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(11);
  long size;
  for (int handle; (handle = PlatformOpenAhead(path.c_str(), 100, &size)) >= 0;)
    ahead.push_back(handle);
  if (ahead.empty()) _exit(12);  // no handle for the test to hold
  step = 2;
  int handle = PlatformOpen(path.c_str());
  int later = PlatformOpenAhead(path.c_str(), 100, &size);
  if (setrlimit(RLIMIT_NOFILE, &saved) != 0) _exit(15);
  step = 3;
  reader.join();
  if (handle < 0) _exit(13);
  if (later != -1) _exit(14);
  _exit(0);
}

TEST_F(PlatformPosix, TheWalkGetsTheHandlesHeldAhead) {
  std::string path = Make("one.h", "one\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HandBack(path), ::testing::ExitedWithCode(0), "");
}

// A reader with handles of its own opens where the walk's handles are not
// counted: the walk's next handle is the one it would have had alone. The
// reader keeps the standard streams.
TEST_F(PlatformPosix, AReaderWithHandlesOfItsOwnLeavesTheWalksAlone) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a build for ThreadSanitizer shares the table of handles";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "a build for ThreadSanitizer shares the table of handles";
#endif
#endif
  std::string path = Make("one.h", "one\n");
  int lowest = open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest, 0);
  close(lowest);
  std::atomic<int> step{0};
  int ahead = -1;
  bool streams = false;
  std::thread reader([&] {
    PlatformOwnHandles();
    streams = fcntl(STDERR_FILENO, F_GETFD) != -1;
    long size;
    ahead = PlatformOpenAhead(path.c_str(), 100, &size);
    step = 1;
    while (step != 2) std::this_thread::yield();
    if (ahead >= 0) PlatformCloseAhead(ahead);
  });
  while (step != 1) std::this_thread::yield();
  int walks = open(path.c_str(), O_RDONLY);
  step = 2;
  reader.join();
  EXPECT_GE(ahead, 0);
  EXPECT_TRUE(streams);
  EXPECT_EQ(walks, lowest) << "the reader's handle took the walk's place";
  if (walks >= 0) close(walks);
}

TEST_F(PlatformPosix, TheProcessorsAreThoseItMayRunOn) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(PlatformProcessors(), CPU_COUNT(&set));
}

// Limited to one processor (as taskset does), or to two, the process has
// that many, however many the machine has: one thread reads then.
TEST_F(PlatformPosix, TheProcessorsFollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> mine;
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &all)) mine.push_back(cpu);
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (count > mine.size()) continue;
    pid_t child = fork();
    if (child == 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < count; i++) CPU_SET(mine[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(2);
      _exit(PlatformProcessors() == static_cast<int>(count) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << count << " processors: status " << status;
  }
}

}  // namespace

namespace {

// A write to the output file that fails (here at the limit on a file's
// size) leaves the file it was to replace as it was, and nothing beside it.
TEST_F(PlatformPosix, AFailedWriteLeavesTheOutputFileAsItWas) {
  std::string path = Make("dep.mk", "old\n");
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    if (OpenOutputFile(path.c_str()) != OUTPUT_OPENED) _exit(3);
    std::string rules(5000, 'r');
    WriteOutput(rules.data(), rules.size());
    _exit(CloseOutputFile(1) == OUTPUT_WRITE_FAILED ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int fd = open(path.c_str(), O_RDONLY);
  char bytes[16] = {};
  EXPECT_EQ(read(fd, bytes, sizeof bytes), 4);
  close(fd);
  EXPECT_STREQ(bytes, "old\n");
  DIR* listing = opendir(dir_.c_str());
  int entries = 0;
  while (readdir(listing) != nullptr) entries++;
  closedir(listing);
  EXPECT_EQ(entries, 3);  // ".", ".." and dep.mk
}

// Reads the whole of the file `path`.
std::string Bytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  char buffer[8192];
  for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  if (fd >= 0) close(fd);
  return bytes;
}

// The new rules replace an output file of their size that differs from
// them in its last byte only, wherever the compare cuts the two files into
// pieces; one that holds them already is left alone.
TEST_F(PlatformPosix, AnOutputFileThatDiffersInItsLastByteIsReplaced) {
  for (std::size_t size : {32767, 32768, 32769, 65536, 65537}) {
    const std::string rules(size, 'r');
    std::string old = rules;
    old[size - 1] = 'x';
    for (const std::string& before : {old, rules}) {
      std::string path = Make("dep.mk", before);
      struct stat was;
      ASSERT_EQ(stat(path.c_str(), &was), 0);
      ASSERT_EQ(OpenOutputFile(path.c_str()), OUTPUT_OPENED) << size;
      WriteOutput(rules.data(), rules.size());
      ASSERT_EQ(CloseOutputFile(1), OUTPUT_DONE) << size;
      EXPECT_TRUE(Bytes(path) == rules) << size;
      struct stat now;
      ASSERT_EQ(stat(path.c_str(), &now), 0);
      EXPECT_EQ(now.st_ino == was.st_ino, before == rules) << size;
    }
  }
}

// A name that is to be written directly is opened only where it names no
// regular file: one made in its place meanwhile is turned away.
TEST_F(PlatformPosix, OnlyWhatIsNoRegularFileIsOpenedForWriting) {
  int device = PlatformOpenForWriting("/dev/null");
  EXPECT_GE(device, 0);
  if (device >= 0) {
    EXPECT_EQ(PlatformCloseWritten(device), 1);
  }
  EXPECT_EQ(PlatformOpenForWriting(Make("dep.mk", "old\n").c_str()), -1);
  EXPECT_EQ(PlatformOpenForWriting((dir_ + "/none.mk").c_str()), -1);
}

}  // namespace
