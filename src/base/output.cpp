#include "base/output.h"

#include <cstring>

#include "host/platform.h"

namespace {

const std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

enum OutputMode { MODE_NOT_KNOWN = 0, MODE_BUFFERED = 1, MODE_CONSOLE = 2 };

// Where the output goes and what it met. While an output file is open,
// `file` is its handle, `path` FILE and `temporary` the new file beside it
// that is to replace FILE, or null where FILE is written directly.
struct OutputState {
  char buffer[OUTPUT_BUFFER_SIZE];
  std::size_t fill;
  OutputMode mode;
  int failed;  // a write to where the output goes now has failed
  int toFile;
  int file;
  int standardFailed;  // while a file is open: standard output's writes
  const char* path;
  char* temporary;
};

OutputState State = {};

int Handle() { return State.toFile ? State.file : PLATFORM_STANDARD_OUTPUT; }

void DrainOutput() {
  if (State.fill > 0 && !PlatformWrite(Handle(), State.buffer, State.fill))
    State.failed = 1;
  State.fill = 0;
}

// Reads up to `size` bytes, fewer only at the end; -1 on an error.
long ReadFully(int handle, char* buffer, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    long done = PlatformRead(handle, buffer + have, size - have);
    if (done < 0) return -1;
    if (done == 0) break;
    have += static_cast<std::size_t>(done);
  }
  return static_cast<long>(have);
}

// Whether the regular file `path` holds exactly the bytes of the regular
// file `made`. Reads through the buffer, which is empty.
int HoldsSameBytes(const char* path, const char* made) {
  int old = PlatformOpen(path);
  if (old < 0) return 0;
  int mine = PlatformOpen(made);
  PlatformFileStatus theirs = {}, ours = {};
  if (mine >= 0) {
    PlatformHandleStatus(old, &theirs);
    PlatformHandleStatus(mine, &ours);
  }
  int same = theirs.kind == PLATFORM_REGULAR && ours.kind == PLATFORM_REGULAR &&
             theirs.size == ours.size;
  const std::size_t half = OUTPUT_BUFFER_SIZE / 2;
  char* left = State.buffer;
  char* right = State.buffer + half;
  while (same) {
    long got = ReadFully(mine, left, half);
    long had = ReadFully(old, right, half);
    same = got >= 0 && got == had &&
           std::memcmp(left, right, static_cast<std::size_t>(got)) == 0;
    if (got < static_cast<long>(half)) break;
  }
  if (mine >= 0) PlatformClose(mine);
  PlatformClose(old);
  return same;
}

// Back to standard output, with the new file closed and, unless it has
// taken its place, removed.
void DropOutputFile(int renamed) {
  if (State.file >= 0) PlatformCloseWritten(State.file);
  if (State.temporary != nullptr && !renamed) PlatformRemove(State.temporary);
  PlatformRelease(State.temporary);
  const int standardFailed = State.standardFailed;
  State.fill = 0;
  State.mode = MODE_NOT_KNOWN;
  State.failed = standardFailed;
  State.toFile = 0;
  State.file = -1;
  State.standardFailed = 0;
  State.path = nullptr;
  State.temporary = nullptr;
}

}  // namespace

void WriteOutput(const char* data, std::size_t length) {
  if (State.mode == MODE_NOT_KNOWN)
    State.mode = PlatformOutputIsConsole() ? MODE_CONSOLE : MODE_BUFFERED;
  if (State.mode == MODE_CONSOLE) {
    if (!PlatformWrite(PLATFORM_STANDARD_OUTPUT, data, length))
      State.failed = 1;
    return;
  }
  if (length > OUTPUT_BUFFER_SIZE - State.fill) {
    DrainOutput();
    if (length >= OUTPUT_BUFFER_SIZE) {
      if (!PlatformWrite(Handle(), data, length)) State.failed = 1;
      return;
    }
  }
  std::memcpy(State.buffer + State.fill, data, length);
  State.fill += length;
}

int FlushOutput() {
  if (State.toFile) return State.standardFailed ? 0 : 1;
  DrainOutput();
  return State.failed ? 0 : 1;
}

OutputOpened OpenOutputFile(const char* path) {
  PlatformFileStatus status;
  PlatformStatus(path, &status);
  if (State.toFile || status.kind == PLATFORM_DIRECTORY) return OUTPUT_NOT_MADE;
  // Only a regular file is replaced: a device or a pipe is written directly.
  char* temporary = nullptr;
  int file;
  if (status.kind == PLATFORM_OTHER) {
    file = PlatformOpenForWriting(path);
  } else {
    temporary = static_cast<char*>(
        PlatformAllocate(std::strlen(path) + PLATFORM_TEMPORARY_ROOM));
    if (temporary == nullptr) return OUTPUT_NO_MEMORY;
    file = PlatformMakeTemporary(path, temporary);
  }
  if (file < 0) {
    PlatformRelease(temporary);
    return OUTPUT_NOT_MADE;
  }
  DrainOutput();
  State.standardFailed = State.failed;
  State.failed = 0;
  State.toFile = 1;
  State.file = file;
  State.mode = MODE_BUFFERED;
  State.path = path;
  State.temporary = temporary;
  return OUTPUT_OPENED;
}

OutputClosed CloseOutputFile(int keep) {
  if (!State.toFile) return OUTPUT_DONE;
  OutputClosed result = OUTPUT_DONE;
  int renamed = 0;
  if (State.temporary == nullptr) {
    // Written directly: what a run that fails still buffers is dropped.
    if (keep) DrainOutput();
    int closed = PlatformCloseWritten(State.file);
    State.file = -1;
    if (keep && (State.failed || !closed)) result = OUTPUT_WRITE_FAILED;
  } else if (keep) {
    DrainOutput();
    // On the disk before the rename, so that a crash cannot leave `path`
    // naming a file whose data never reached it.
    if (State.failed || !PlatformSync(State.file)) {
      result = OUTPUT_WRITE_FAILED;
    } else if (!HoldsSameBytes(State.path, State.temporary)) {
      int closed = PlatformCloseWritten(State.file);
      State.file = -1;
      if (!closed) {
        result = OUTPUT_WRITE_FAILED;
      } else if (!PlatformRename(State.temporary, State.path)) {
        result = OUTPUT_REPLACE_FAILED;
      } else {
        renamed = 1;
      }
    }
  }
  DropOutputFile(renamed);
  return result;
}

void ResetOutput() {
  CloseOutputFile(0);
  State.fill = 0;
  State.mode = MODE_NOT_KNOWN;
  State.failed = 0;
}
