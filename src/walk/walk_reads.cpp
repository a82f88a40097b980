#include "walk/walk_reads.h"

#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"
#include "names/include_dirs.h"
#include "walk/rule_jobs.h"

namespace {

// The bytes of the one file held for the next open of it (HoldWalkFile).
struct WalkReads {
  const char* path = nullptr;  // null while nothing is held
  AheadBytes ahead = {};
  char* own = nullptr;  // or the bytes it read itself, their length in ahead
};

WalkReads State;

// Reads the whole of the regular file `path`, as a reader ahead reads it,
// into memory of its own. Returns 0 where it is no regular file, or too
// large, or cannot be opened; opens nothing else.
int ReadRegularFile(const char* path, char** bytes, std::size_t* length) {
  long size;
  int handle = PlatformOpenAhead(path, READ_AHEAD_FILE_LIMIT, &size);
  if (handle < 0) return 0;
  std::size_t room = static_cast<std::size_t>(size) + 1;
  char* buffer = static_cast<char*>(std::malloc(room));
  std::size_t used = 0;
  while (buffer != nullptr) {
    if (used == room) {
      char* grown = static_cast<char*>(std::realloc(buffer, room * 2));
      if (grown == nullptr) {
        std::free(buffer);
        buffer = nullptr;
        break;
      }
      buffer = grown;
      room *= 2;
    }
    // A read error ends the file as its end does, as on the walk's reads.
    long count = PlatformRead(handle, buffer + used, room - used);
    if (count <= 0) break;
    used += static_cast<std::size_t>(count);
  }
  PlatformCloseAhead(handle);
  if (buffer == nullptr) return 0;
  *bytes = buffer;
  *length = used;
  return 1;
}

// How a file read with `matcher` under today's settings is to be read
// ahead: exactly, unless a name met may be listed as another, or not at all
// (a name in angle brackets, never opened as written).
ReadAheadWay WayFor(Matcher matcher) {
  return ReadAheadWay{!Finding(), matcher, LongLines != 0};
}

}  // namespace

void StartWalkReads(int threads) { StartReadAhead(threads); }

void StopWalkReads() { StopReadAhead(); }

bool Finding() { return DosNames || IncludeDirCount != 0 || CompilerIncludes; }

void WalkWillScan(const char* path, Matcher matcher, bool settled) {
  ReadAheadWay way = WayFor(matcher);
  if (!settled) way.exact = false;
  ReadAheadSource(path, way);
}

void WalkBeginsClosure(Matcher matcher) { ReadAheadClosure(WayFor(matcher)); }

void WalkListsName(const char* name, std::size_t length) {
  ReadAheadInclude(name, length);
}

int OpenWalkFile(WalkFile* file, const char* path) {
  file->own = nullptr;
  if (State.path != nullptr && std::strcmp(State.path, path) == 0) {
    file->ahead = State.ahead;
    file->own = State.own;
    State = WalkReads();
    file->opened = false;
    file->text.path = path;
    return 1;
  }
  if (TakeReadAhead(path, &file->ahead)) {
    file->opened = false;
    file->text.path = path;
    return 1;
  }
  file->ahead = AheadBytes{};
  file->opened = true;
  // What may not be a regular file waits for the jobs (rule_jobs.h).
  ASSERT(!RuleJobsPending());
  return OpenTextFile(&file->text, path);
}

int WalkFileNames(const WalkFile* file, Matcher matcher, const char** names,
                  std::uint32_t* count) {
  if (file->own != nullptr) return 0;
  if (file->ahead.bytes == nullptr) return 0;
  return TakenNames(&file->ahead, WayFor(matcher), names, count);
}

TextFile* WalkFileLines(WalkFile* file) {
  if (!file->opened && file->own != nullptr) {
    OpenTextBytes(&file->text, file->text.path, file->own, file->ahead.length);
    file->opened = true;
  }
  if (!file->opened) {
    OpenTextBytes(&file->text, file->text.path, file->ahead.bytes,
                  file->ahead.length);
    file->opened = true;
  }
  return &file->text;
}

void CloseWalkFile(WalkFile* file) {
  if (file->opened) CloseTextFile(&file->text);
  if (file->own != nullptr) {
    std::free(file->own);
    file->own = nullptr;
  } else if (file->ahead.bytes != nullptr) {
    ReleaseReadAhead(&file->ahead);
  }
}

int HoldWalkFile(const char* path) {
  DropHeldWalkFile();
  AheadBytes ahead = {};
  if (TakeReadAhead(path, &ahead)) {
    State.path = path;
    State.ahead = ahead;
    return 1;
  }
  char* bytes;
  std::size_t length;
  if (!ReadRegularFile(path, &bytes, &length)) return 0;
  State.path = path;
  State.own = bytes;
  State.ahead.length = length;
  return 1;
}

void DropHeldWalkFile() {
  if (State.own != nullptr)
    std::free(State.own);
  else if (State.path != nullptr)
    ReleaseReadAhead(&State.ahead);
  State = WalkReads();
}
