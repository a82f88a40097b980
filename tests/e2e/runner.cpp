#include "runner.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

void MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry under `work`, a symbolic link not followed, a FIFO not read.
std::map<std::string, Entry> List(const std::string& work) {
  std::map<std::string, Entry> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(
           work, std::filesystem::directory_options::skip_permission_denied,
           error);
       !error && it != std::filesystem::recursive_directory_iterator();
       it.increment(error)) {
    std::string path = it->path().string();
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    Entry entry;
    entry.inode = info.st_ino;
    entry.modified =
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
        info.st_mtim.tv_nsec;
    entry.mode = info.st_mode;
    if (S_ISREG(info.st_mode)) entry.bytes = ReadAll(path);
    char value[32] = {};
    if (lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1) > 0)
      entry.attributes =
          static_cast<unsigned>(std::strtoul(value, nullptr, 16));
    entries[path.substr(work.size() + 1)] = entry;
  }
  return entries;
}

}  // namespace

namespace {

// INCSIFT_WINDOWS_BUILD names the cross build whose incsift.exe is tested,
// under Wine.
const char* WindowsBuild() { return std::getenv("INCSIFT_WINDOWS_BUILD"); }

}  // namespace

std::string Binary() {
  if (WindowsBuild() != nullptr)
    return std::string(WindowsBuild()) + "/incsift.exe";
  const char* path = std::getenv("INCSIFT_BINARY");
  return path != nullptr ? path : INCSIFT_BINARY;
}

Result Run(const std::string& binary, const std::vector<File>& files,
           const std::vector<std::string>& args, OutputTarget output,
           bool closeInput, bool unprivileged, int openFiles) {
  Result result;
  char base[] = "/tmp/incsift-e2e-XXXXXX";
  if (mkdtemp(base) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return result;
  }
  std::string root = base;
  std::string work = root + "/work";
  mkdir(work.c_str(), 0755);
  std::vector<pid_t> writers;
  for (const File& file : files) {
    std::string path = work + "/" + file.path;
    MakeParents(path);
    if (file.type == DIRECTORY) {
      mkdir(path.c_str(), 0755);
    } else if (file.type == FIFO) {
      if (mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << path;
    } else if (file.type == SLOW_FIFO) {
      // The writer holds the pipe open before the program starts, so that
      // the program's reads wait for it instead of meeting the end.
      int fd = -1;
      if (mkfifo(path.c_str(), 0644) != 0 ||
          (fd = open(path.c_str(), O_RDWR | O_CLOEXEC)) < 0)
        ADD_FAILURE() << "slow fifo " << path;
      pid_t writer = fork();
      if (writer == 0) {
        // The first half waits in the pipe until the program has taken it
        // (or 30 s have passed); then the pipe stays empty for a while.
        std::size_t half = file.bytes.size() / 2;
        if (write(fd, file.bytes.data(), half) < 0) _exit(1);
        int waiting = 0;
        for (int tries = 0; tries < 3000; tries++) {
          if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0) break;
          usleep(10 * 1000);
        }
        usleep(300 * 1000);
        if (write(fd, file.bytes.data() + half, file.bytes.size() - half) < 0)
          _exit(1);
        _exit(0);
      }
      writers.push_back(writer);
      close(fd);
    } else if (file.type == SYMLINK) {
      if (symlink(file.bytes.c_str(), path.c_str()) != 0)
        ADD_FAILURE() << "symlink " << path;
    } else {
      std::ofstream(path, std::ios::binary) << file.bytes;
    }
    if (file.attributes != 0) {
      char value[16];
      std::snprintf(value, sizeof value, "0x%x", file.attributes);
      if (setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value),
                   0) != 0)
        ADD_FAILURE() << "setxattr " << path << ": " << std::strerror(errno);
    }
  }
  // Children before the directories that hold them, so that a directory
  // without permissions is still made whole.
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    if (file->mode >= 0 && chmod((work + "/" + file->path).c_str(),
                                 static_cast<mode_t>(file->mode)) != 0)
      ADD_FAILURE() << "chmod " << file->path;
  }
  bool dropping = unprivileged && geteuid() == 0;
  std::string program = binary;
  if (dropping) {
    // The user dropped to may not reach the binary where it was built (a
    // checkout in a private home directory): it runs a copy of its own.
    chmod(root.c_str(), 0755);
    program = root + "/incsift";
    std::error_code copied;
    std::filesystem::copy_file(binary, program, copied);
    if (copied || chmod(program.c_str(), 0755) != 0)
      ADD_FAILURE() << "copy of " << binary << ": " << copied.message();
  }
  // INCSIFT_RUN_UNDER names a program, with words separated by blanks,
  // that runs the binary (a memory checker).
  std::vector<std::string> under;
  if (const char* wrapper = std::getenv("INCSIFT_RUN_UNDER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) under.push_back(word);
  }
  if (dropping) {
    // Nor may it read what the wrapper is given from the checkout (its
    // suppressions): the wrapper reads a copy of its own too.
    const std::string option = "--suppressions=";
    for (std::string& word : under) {
      if (word.compare(0, option.size(), option) != 0) continue;
      std::string copy = root + "/wrapper.supp";
      std::error_code copied;
      std::filesystem::copy_file(word.substr(option.size()), copy, copied);
      if (copied || chmod(copy.c_str(), 0644) != 0)
        ADD_FAILURE() << "copy of " << word << ": " << copied.message();
      word = option + copy;
    }
  }
  std::string outPath = root + "/stdout", errPath = root + "/stderr";
  std::string logPath = root + "/wrapper.log";

  result.before = List(work);

  // For a broken pipe the reader is closed before the program starts.
  int pipeFds[2] = {-1, -1};
  bool broken = output == BROKEN_PIPE || output == BROKEN_PIPE_IGNORING;
  if (broken) {
    if (pipe(pipeFds) != 0) ADD_FAILURE() << "pipe";
    close(pipeFds[0]);
  }

  pid_t child = fork();
  if (child == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    close(err);
    if (output == CAPTURED) {
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      close(out);
    } else if (output == DEV_FULL) {
      int out = open("/dev/full", O_WRONLY);
      dup2(out, 1);
      close(out);
    } else if (output == CLOSED) {
      close(1);
    } else {
      dup2(pipeFds[1], 1);
      close(pipeFds[1]);
      // Whatever the test runner does with SIGPIPE, the program gets the
      // disposition the case asks for.
      signal(SIGPIPE, output == BROKEN_PIPE ? SIG_DFL : SIG_IGN);
    }
    if (closeInput) close(0);
    if (WindowsBuild() != nullptr) {
      // Debian keeps the 64-bit loader out of the PATH.
      const char* wine = access("/usr/lib/wine/wine64", X_OK) == 0
                             ? "/usr/lib/wine/wine64"
                             : "wine64";
      under = {"timeout", "120", wine};
      setenv("WINEDEBUG", "-all", 1);
    }
    // The wrapper may write its report to descriptor 9.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 9);
    close(log);
    std::vector<char*> argv;
    for (std::string& word : under) argv.push_back(&word[0]);
    std::string runs = under.empty() ? program : under[0];
    if (!under.empty())
      argv.push_back(const_cast<char*>(program.c_str()));
    else
      argv.push_back(const_cast<char*>("incsift"));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (openFiles > 0) {
      // Nothing but the standard streams and the wrapper's report stays
      // open, so that the limit is what the program has.
      for (int fd = 3; fd < 1024; fd++)
        if (fd != 9) close(fd);
      struct rlimit limit = {static_cast<rlim_t>(openFiles),
                             static_cast<rlim_t>(openFiles)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
#if defined(__SANITIZE_ADDRESS__)
      // The leak checker needs descriptors of its own at the exit, where
      // the program may hold all it may have; the memory errors are still
      // found.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
    }
    if (dropping && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    execvp(runs.c_str(), argv.data());
    _exit(127);
  }
  if (broken) close(pipeFds[1]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  for (pid_t writer : writers) {
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  if (output == CAPTURED) result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  result.after = List(work);
  std::string log = ReadAll(logPath);
  if (!log.empty()) ADD_FAILURE() << "the wrapper reported:\n" << log;
  // Permissions back first, for a runner that is not root.
  for (const File& file : files) {
    if (file.mode >= 0)
      chmod((work + "/" + file.path).c_str(),
            file.type == DIRECTORY ? 0755 : 0644);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}

bool OnWindows() { return WindowsBuild() != nullptr; }

Result RunRaw(const std::vector<File>& files, const std::string& commandLine) {
  std::string launcher = std::string(WindowsBuild()) + "/incsift_launch.exe";
  setenv("INCSIFT_COMMAND_LINE", commandLine.c_str(), 1);
  Result result = Run(launcher, files, {}, CAPTURED);
  unsetenv("INCSIFT_COMMAND_LINE");
  return result;
}

std::string AsWritten(const std::string& text) {
  if (!OnWindows()) return text;
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

std::string Visible(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

void Check(const Case& c) {
  if (OnWindows() && (c.posixOnly || c.output != CAPTURED))
    GTEST_SKIP() << "POSIX behaviour only: not run against the Windows build";
  if (c.openFiles > 0 && std::getenv("INCSIFT_RUN_UNDER") != nullptr)
    GTEST_SKIP() << "a low limit on open files: the memory checker needs "
                    "descriptors of its own";
  Result result = Run(Binary(), c.files, c.args, c.output, false,
                      c.unprivileged, c.openFiles);
  EXPECT_EQ(Visible(result.out), Visible(AsWritten(c.out)))
      << "standard output";
  EXPECT_EQ(Visible(result.err), Visible(AsWritten(c.err))) << "standard error";
  EXPECT_EQ(result.status, c.status) << "exit status";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace e2e
