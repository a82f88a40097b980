// The host layer for POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

const std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

char OutputBuffer[OUTPUT_BUFFER_SIZE];
std::size_t OutputFill = 0;
int OutputMode = -1;  // -1 not known yet, 0 buffered, 1 console
int OutputFailed = 0;

// Writes all of `data` to `fd`; returns 0 if any part could not be written.
int WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, data, length);
    if (done < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    data += done;
    length -= static_cast<std::size_t>(done);
  }
  return 1;
}

void DrainOutput() {
  if (OutputFill > 0 && !WriteAll(STDOUT_FILENO, OutputBuffer, OutputFill))
    OutputFailed = 1;
  OutputFill = 0;
}

}  // namespace

void PlatformStartUp(int*, char***) {
  // A standard stream that the parent left closed is held by /dev/null,
  // opened read-only: the first file incsift opens must not land on it, and
  // writes to a closed standard output must still fail.
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int held = open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) {
        dup2(held, fd);
        close(held);
      }
    }
  }
}

int PlatformOpen(const char* path) {
  // Opening a FIFO that nobody writes would wait for a writer for ever: the
  // open does not wait, and the reads then wait as usual (a FIFO without a
  // writer reads as empty). A directory opens too; its first read says
  // what it is, which saves every file a call to ask.
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -1 : fd;
}

int PlatformIsFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISDIR(info.st_mode) ? 1 : 0;
}

long PlatformRead(int handle, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t done = read(handle, buffer, size);
    if (done >= 0) return static_cast<long>(done);
    if (errno == EINTR) continue;
    if (errno == EISDIR) return PLATFORM_NOT_A_FILE;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // Only a file that can keep a reader waiting (a FIFO, a terminal) says
    // so, and only because the open did not wait: its reads wait from now.
    int flags = fcntl(handle, F_GETFL);
    if (flags == -1 || (flags & O_NONBLOCK) == 0 ||
        fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) == -1)
      return -1;
  }
}

int PlatformAtEnd(int handle, long total) {
  // A regular file ends at its size. A FIFO cannot seek; /proc and /dev
  // files give an end that their reads do not keep to, and are read on.
  off_t end = lseek(handle, 0, SEEK_END);
  if (end < 0) return 0;
  if (end == static_cast<off_t>(total)) return 1;
  // The next read must start where the reads have come to.
  return lseek(handle, static_cast<off_t>(total), SEEK_SET) < 0 ? -1 : 0;
}

void PlatformClose(int handle) { close(handle); }

void* PlatformAllocate(std::size_t size) { return std::malloc(size); }

void* PlatformResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void PlatformRelease(void* block) { std::free(block); }

void PlatformWriteOutput(const char* data, std::size_t length) {
  if (OutputMode < 0) OutputMode = isatty(STDOUT_FILENO) ? 1 : 0;
  if (OutputMode == 1) {
    if (!WriteAll(STDOUT_FILENO, data, length)) OutputFailed = 1;
    return;
  }
  if (length > OUTPUT_BUFFER_SIZE - OutputFill) {
    DrainOutput();
    if (length >= OUTPUT_BUFFER_SIZE) {
      if (!WriteAll(STDOUT_FILENO, data, length)) OutputFailed = 1;
      return;
    }
  }
  std::memcpy(OutputBuffer + OutputFill, data, length);
  OutputFill += length;
}

int PlatformFlushOutput() {
  DrainOutput();
  return OutputFailed ? 0 : 1;
}

void PlatformWriteError(const char* data, std::size_t length) {
  WriteAll(STDERR_FILENO, data, length);
}

namespace {
const int DIRECTORY_LIMIT = 8;
DIR* Directories[DIRECTORY_LIMIT];
}  // namespace

int PlatformOpenDirectory(const char* path) {
  for (int handle = 0; handle < DIRECTORY_LIMIT; handle++) {
    if (Directories[handle] != nullptr) continue;
    Directories[handle] = opendir(*path ? path : ".");
    return Directories[handle] != nullptr ? handle : -1;
  }
  return -1;
}

int PlatformReadDirectory(int handle, char* name, std::size_t size,
                          int* hidden) {
  for (;;) {
    struct dirent* entry = readdir(Directories[handle]);
    if (entry == nullptr) return 0;
    std::size_t length = std::strlen(entry->d_name);
    if (length >= size) continue;
    std::memcpy(name, entry->d_name, length + 1);
    // Unix marks nothing hidden but by the leading dot.
    *hidden = name[0] == '.';
    return 1;
  }
}

void PlatformCloseDirectory(int handle) {
  closedir(Directories[handle]);
  Directories[handle] = nullptr;
}

int PlatformFindsDosNames() { return 0; }

void PlatformAbort() { std::abort(); }
