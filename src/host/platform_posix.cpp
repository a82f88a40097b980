// The host layer for POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform.h"

namespace {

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

// A call into the host costs about as much as the work it does for a small
// file, and closing each file with a call of its own would make one call in
// four. The regular files that were read to their end are closed a batch at
// a time instead: one call for each range of consecutive handles in the
// batch, and the host hands out the lowest free handle, so that most
// batches are one range. A FIFO or a device is closed at once, as its other
// end may be waiting for that.
const int CLOSING_LIMIT = 64;
// The walk's handles at once beside the standard streams and the batch:
// its nested response files (64 deep at the most), the file it reads, a
// directory it lists and the output file, with some to spare.
const int WALK_HANDLES = 72;
const int DIRECTORY_LIMIT = 8;

// The host's state, for the life of the process. The walk's thread alone
// changes all of it but the two counts of reading ahead, which the readers
// change too: a reader ahead counts itself in `aheadHandles` before it
// looks at `aheadBarred`, and the walk sets the bar before it counts, so
// that one of the two always sees the other. Once an open of the walk's
// own has failed for the limit, reading ahead may open nothing more, and
// the walk waits for it to close what it holds.
struct PosixState {
  int closing[CLOSING_LIMIT] = {};  // handles no longer in use, not closed
  int closingCount = 0;
  int regularHandle = -1;  // of the last regular file found at its end
  DIR* directories[DIRECTORY_LIMIT] = {};
  unsigned char entryTypes[DIRECTORY_LIMIT] = {};  // of the entry last read
  std::atomic<int> aheadHandles{0};
  std::atomic<int> aheadBarred{0};
};

PosixState State;

void CloseClosing() {
  // In ascending order, so that the ranges of consecutive handles show.
  for (int i = 1; i < State.closingCount; i++) {
    int handle = State.closing[i], j = i;
    for (; j > 0 && State.closing[j - 1] > handle; j--)
      State.closing[j] = State.closing[j - 1];
    State.closing[j] = handle;
  }
  for (int first = 0, last; first < State.closingCount; first = last + 1) {
    last = first;
    while (last + 1 < State.closingCount &&
           State.closing[last + 1] == State.closing[last] + 1)
      last++;
#ifdef CLOSE_RANGE_CLOEXEC
    if (last > first &&
        close_range(static_cast<unsigned>(State.closing[first]),
                    static_cast<unsigned>(State.closing[last]), 0) == 0)
      continue;
#endif
    for (int i = first; i <= last; i++) close(State.closing[i]);
  }
  State.closingCount = 0;
}

// After an open that failed with `error`: when the files waiting to be
// closed, or the handles held ahead, may be what kept it from opening,
// frees them and returns 1.
int FreedHandles(int error) {
  if (error != EMFILE && error != ENFILE) return 0;
  if (State.closingCount > 0) {
    CloseClosing();
    return 1;
  }
  if (State.aheadBarred.exchange(1) != 0) return 0;
  // Each reader ahead holds one handle for the time of one read.
  while (State.aheadHandles.load() != 0) sched_yield();
  return 1;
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
  for (;;) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) return fd;
    if (errno != EINTR && !FreedHandles(errno)) return -1;
  }
}

int PlatformOpenAhead(const char* path, std::size_t limit, long* size) {
  // A FIFO or a device is told by its name's status and never opened: even
  // an open that does not wait would let a FIFO's writer go on, and opening
  // some devices does something. Should the name be made a FIFO or a device
  // between the look and the open, the open does not wait (nor make a
  // terminal the controlling one) and the status of the handle, which must
  // be that of the same regular file, turns it away unread.
  struct stat named;
  if (stat(path, &named) != 0 || !S_ISREG(named.st_mode) ||
      static_cast<std::size_t>(named.st_size) > limit)
    return -1;
  State.aheadHandles++;
  if (State.aheadBarred.load() == 0) {
    int fd;
    do {
      fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      struct stat opened;
      if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
          opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        *size = static_cast<long>(opened.st_size);
        return fd;
      }
      close(fd);
    }
  }
  State.aheadHandles--;
  return -1;
}

void PlatformCloseAhead(int handle) {
  close(handle);
  State.aheadHandles--;
}

void PlatformRoomForReaders(int readers) {
  // The kernel's table starts with room for 64 handles, grows when a
  // handle beyond its room is made, and never shrinks. Grown now, while the
  // process has one thread, it costs a copy; grown later, it waits for an
  // RCU grace period, which made short runs up to ten times slower. So a
  // handle is duplicated at the highest number the walk, its batched
  // closes, its other handles and the readers may reach, and closed.
  int highest = 3 + CLOSING_LIMIT + WALK_HANDLES + readers;
  for (int fd = 0; fd <= 2; fd++) {
    int probe = fcntl(fd, F_DUPFD_CLOEXEC, highest);
    if (probe >= 0) {
      close(probe);
      return;
    }
    if (errno == EINVAL) return;  // beyond the limit: nothing to grow into
  }
}

int PlatformProcessors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return CPU_COUNT(&set);
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int PlatformCurrentProcessor() {
#ifdef __linux__
  return sched_getcpu();
#else
  return -1;
#endif
}

void PlatformKeepOffProcessor(int processor) {
#if defined(__linux__) && defined(CPU_COUNT)
  if (processor < 0 || processor >= CPU_SETSIZE) return;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0 ||
      !CPU_ISSET(processor, &set) || CPU_COUNT(&set) < 2)
    return;
  CPU_CLR(processor, &set);
  sched_setaffinity(0, sizeof set, &set);
#else
  (void)processor;
#endif
}

// ThreadSanitizer keeps one table of handles for the whole process, and
// takes two readers' handles of the same number for one handle used by both:
// a build for it keeps the shared table.
#if defined(__SANITIZE_THREAD__)
#define INCSIFT_SHARED_HANDLES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define INCSIFT_SHARED_HANDLES 1
#endif
#endif

void PlatformOwnHandles() {
#if defined(__linux__) && !defined(INCSIFT_SHARED_HANDLES)
  // The table that the threads share is locked for every open and close,
  // and each reader opens and closes a file in a few microseconds. A copy of
  // its own keeps the standard streams, where the runtime may write a
  // message from this thread; the kernels without close_range's unshare
  // copy every handle.
#ifdef CLOSE_RANGE_UNSHARE
  if (close_range(3, ~0U, CLOSE_RANGE_UNSHARE) == 0) return;
#endif
  unshare(CLONE_FILES);
#endif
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
  if (end == static_cast<off_t>(total)) {
    State.regularHandle = handle;
    return 1;
  }
  // The next read must start where the reads have come to.
  return lseek(handle, static_cast<off_t>(total), SEEK_SET) < 0 ? -1 : 0;
}

void PlatformClose(int handle) {
  if (handle != State.regularHandle) {
    close(handle);
    return;
  }
  State.regularHandle = -1;
  if (State.closingCount == CLOSING_LIMIT) CloseClosing();
  State.closing[State.closingCount++] = handle;
}

void* PlatformAllocate(std::size_t size) { return std::malloc(size); }

void* PlatformResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void PlatformRelease(void* block) { std::free(block); }

int PlatformOutputIsConsole() { return isatty(STDOUT_FILENO) ? 1 : 0; }

int PlatformWrite(int handle, const char* data, std::size_t length) {
  return WriteAll(handle == PLATFORM_STANDARD_OUTPUT ? STDOUT_FILENO : handle,
                  data, length);
}

namespace {

void StatusOf(int found, const struct stat& info, PlatformFileStatus* status) {
  status->size = 0;
  if (!found) {
    status->kind = PLATFORM_NOTHING;
  } else if (S_ISREG(info.st_mode)) {
    status->kind = PLATFORM_REGULAR;
    status->size = static_cast<long long>(info.st_size);
  } else {
    status->kind = S_ISDIR(info.st_mode) ? PLATFORM_DIRECTORY : PLATFORM_OTHER;
  }
}

}  // namespace

void PlatformStatus(const char* path, PlatformFileStatus* status) {
  struct stat info;
  StatusOf(stat(path, &info) == 0, info, status);
}

void PlatformHandleStatus(int handle, PlatformFileStatus* status) {
  struct stat info;
  StatusOf(fstat(handle, &info) == 0, info, status);
}

int PlatformMakeTemporary(const char* path, char* name) {
  // Its name starts with a dot, as a file that nobody should list.
  static const char NEW_NAME[] = ".incsift-XXXXXX";
  const char* slash = std::strrchr(path, '/');
  std::size_t directory = slash == nullptr ? 0 : slash + 1 - path;
  std::memcpy(name, path, directory);
  std::memcpy(name + directory, NEW_NAME, sizeof NEW_NAME);
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) return -1;
  // The mode of the file it replaces, or that of a file made anew.
  struct stat info;
  mode_t mode;
  if (stat(path, &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    close(fd);
    unlink(name);
    return -1;
  }
  return fd;
}

int PlatformOpenForWriting(const char* path) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISREG(info.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

int PlatformSync(int handle) { return fsync(handle) == 0 ? 1 : 0; }

int PlatformCloseWritten(int handle) { return close(handle) == 0 ? 1 : 0; }

int PlatformRename(const char* from, const char* to) {
  return std::rename(from, to) == 0 ? 1 : 0;
}

void PlatformRemove(const char* path) { unlink(path); }

void PlatformWriteError(const char* data, std::size_t length) {
  WriteAll(STDERR_FILENO, data, length);
}

int PlatformOpenDirectory(const char* path) {
  for (int handle = 0; handle < DIRECTORY_LIMIT; handle++) {
    if (State.directories[handle] != nullptr) continue;
    do {
      State.directories[handle] = opendir(*path ? path : ".");
    } while (State.directories[handle] == nullptr && FreedHandles(errno));
    return State.directories[handle] != nullptr ? handle : -1;
  }
  return -1;
}

int PlatformReadDirectory(int handle, char* name, std::size_t size,
                          int* hidden) {
  for (;;) {
    struct dirent* entry = readdir(State.directories[handle]);
    if (entry == nullptr) return 0;
    std::size_t length = std::strlen(entry->d_name);
    if (length >= size) continue;
    std::memcpy(name, entry->d_name, length + 1);
    State.entryTypes[handle] = entry->d_type;
    // Unix marks nothing hidden but by the leading dot.
    *hidden = name[0] == '.';
    return 1;
  }
}

int PlatformEntryIsFile(int handle) {
  return State.entryTypes[handle] == DT_REG ? 1 : 0;
}

void PlatformCloseDirectory(int handle) {
  closedir(State.directories[handle]);
  State.directories[handle] = nullptr;
}

int PlatformFindsDosNames() { return 0; }

void PlatformAbort() { std::abort(); }
