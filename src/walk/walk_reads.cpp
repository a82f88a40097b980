#include "walk/walk_reads.h"

#include "base/settings.h"
#include "names/include_dirs.h"

namespace {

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
  if (file->ahead.bytes == nullptr) return 0;
  return TakenNames(&file->ahead, WayFor(matcher), names, count);
}

TextFile* WalkFileLines(WalkFile* file) {
  if (!file->opened) {
    OpenTextBytes(&file->text, file->text.path, file->ahead.bytes,
                  file->ahead.length);
    file->opened = true;
  }
  return &file->text;
}

void CloseWalkFile(WalkFile* file) {
  if (file->opened) CloseTextFile(&file->text);
  if (file->ahead.bytes != nullptr) ReleaseReadAhead(&file->ahead);
}
