#include "walk/walk_reads.h"

#include <cstdlib>
#include <cstring>

#include "ahead/ahead_heap.h"
#include "ahead/whole_file.h"
#include "base/settings.h"
#include "names/include_dirs.h"

namespace {

// The bytes of the one file held for the next open of it (HoldWalkFile).
struct Held {
  const char* path = nullptr;  // null while nothing is held
  AheadBytes ahead = {};
  char* own = nullptr;  // or the bytes it read itself, their length in ahead
};

struct WalkReads {
  bool readingAhead = false;  // whether readers read ahead in this run
  Held held;
};

WalkReads State;

// How a file read with `matcher` under today's settings is to be read
// ahead: exactly, unless a name met may be listed as another, or not at all
// (a name in angle brackets, never opened as written).
ReadAheadWay WayFor(Matcher matcher) {
  return ReadAheadWay{!Finding(), matcher, LongLines != 0};
}

}  // namespace

void StartWalkReads(int threads) {
  StartReadAhead(threads);
  State.readingAhead = threads > 1 && CanReadAhead();
}

void StopWalkReads() {
  StopReadAhead();
  State = WalkReads();
}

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
  if (State.held.path != nullptr && std::strcmp(State.held.path, path) == 0) {
    file->ahead = State.held.ahead;
    file->own = State.held.own;
    State.held = Held();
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
    AheadRelease(file->own);
    file->own = nullptr;
  } else if (file->ahead.bytes != nullptr) {
    ReleaseReadAhead(&file->ahead);
  }
}

int OpenWholeWalkFile(WalkFile* file, const char* path) {
  if (!State.readingAhead) return 0;
  file->own = nullptr;
  file->opened = false;
  file->text.path = path;
  if (TakeReadAhead(path, &file->ahead)) return 1;
  std::size_t length;
  char* bytes =
      ReadWholeFile(path, WHOLE_FILE_LIMIT, WHOLE_TO_THE_END, &length);
  if (bytes == nullptr) return 0;
  file->ahead = AheadBytes{};
  file->ahead.length = length;
  file->own = bytes;
  file->opened = false;
  file->text.path = path;
  return 1;
}

const char* WalkFileBytes(const WalkFile* file, std::size_t* length) {
  *length = file->ahead.length;
  return file->own != nullptr ? file->own : file->ahead.bytes;
}

int HoldWalkFile(const char* path) {
  DropHeldWalkFile();
  AheadBytes ahead = {};
  if (TakeReadAhead(path, &ahead)) {
    State.held.path = path;
    State.held.ahead = ahead;
    return 1;
  }
  std::size_t length;
  char* bytes =
      ReadWholeFile(path, READ_AHEAD_FILE_LIMIT, WHOLE_TO_THE_END, &length);
  if (bytes == nullptr) return 0;
  State.held.path = path;
  State.held.own = bytes;
  State.held.ahead.length = length;
  return 1;
}

void DropHeldWalkFile() {
  if (State.held.own != nullptr)
    AheadRelease(State.held.own);
  else if (State.held.path != nullptr)
    ReleaseReadAhead(&State.held.ahead);
  State.held = Held();
}
