#include "names/include_dirs.h"

#include <cstring>

#include "base/heap_arrays.h"
#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"
#include "names/listings.h"
#include "text/matchers.h"

namespace {

// The list. The directories, each zero-terminated, one after the other in
// `text`, and where each begins; the number of each directory's listing
// (listings.h, or NOT_LISTED), [0] the current directory's and [1 + n]
// that of directory n.
struct IncludeDirsState {
  std::uint32_t count;
  char* text;
  std::size_t textUsed, textCapacity;
  std::size_t* starts;
  std::size_t startCapacity;
  std::size_t longestDir;
  std::uint32_t* listings;
  std::size_t listingCapacity;
};

IncludeDirsState State = {};

}  // namespace

const std::uint32_t& IncludeDirCount = State.count;

namespace {

// The listings rule out what a directory cannot hold only where names are
// tried as written ('/' between directories, no look-up).
inline bool Listed() { return !DosNames && !PlatformFindsDosNames(); }

// Whether `path`, which the listing tells `presence` of, names a file.
bool NamesAFile(Presence presence, const char* path) {
  return presence == LISTED_FILE || (presence == MAYBE && PlatformIsFile(path));
}

// Whether `written` names its file from the root or from a drive: such a
// name is not searched.
bool IsAnchored(const char* written) {
  char first = written[0];
  bool letter =
      (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return IsDosSeparator(first) || (letter && written[1] == ':');
}

// Writes the directory numbered `dir` and `written` behind it into `path`,
// which has room for both, a '/' and a NUL. On a host where '\' separates
// directories, the name's '\' are written as '/' too.
void Join(std::uint32_t dir, const char* written, char* path) {
  const char* directory = State.text + State.starts[dir];
  std::size_t length = std::strlen(directory);
  std::memcpy(path, directory, length);
  if (length > 0 && path[length - 1] != '/' && path[length - 1] != ':')
    path[length++] = '/';
  bool backslashes = PlatformFindsDosNames() != 0;
  for (const char* c = written; *c != '\0'; c++)
    path[length++] = backslashes && *c == '\\' ? '/' : *c;
  path[length] = '\0';
}

}  // namespace

bool Finding() { return DosNames || IncludeDirCount != 0 || CompilerIncludes; }

int AddIncludeDirs(const char* dirs) {
  const std::uint32_t count = State.count;
  const std::size_t used = State.textUsed;
  const std::size_t longest = State.longestDir;
  for (const char* p = dirs;;) {
    const char* end = std::strchr(p, ';');
    if (end == nullptr) end = p + std::strlen(p);
    std::size_t length = static_cast<std::size_t>(end - p);
    if (length > 0) {
      if (!ReserveArray(reinterpret_cast<void**>(&State.text),
                        &State.textCapacity, State.textUsed + length + 1, 1) ||
          !ReserveArray(reinterpret_cast<void**>(&State.starts),
                        &State.startCapacity, State.count + std::size_t{1},
                        sizeof(std::size_t)) ||
          !ReserveArray(reinterpret_cast<void**>(&State.listings),
                        &State.listingCapacity, State.count + std::size_t{2},
                        sizeof(std::uint32_t))) {
        State.count = count;
        State.textUsed = used;
        State.longestDir = longest;
        Report(MSG_OUT_OF_MEMORY);
        return 0;
      }
      if (State.count == 0) State.listings[0] = NOT_LISTED;
      State.listings[State.count + 1] = NOT_LISTED;
      State.starts[State.count++] = State.textUsed;
      for (std::size_t i = 0; i < length; i++)
        State.text[State.textUsed++] = p[i] == '\\' ? '/' : p[i];
      State.text[State.textUsed++] = '\0';
      if (length > State.longestDir) State.longestDir = length;
    }
    if (*end == '\0') return 1;
    p = end + 1;
  }
}

int FindInclude(const char* written, FoundName* name) {
  const bool angle = IsAngleName(written);
  if (angle) written++;
  const bool searched = State.count != 0 && !IsAnchored(written);
  if (angle) {
    // Found in no directory, it stays null.
    *name = FoundName{nullptr, nullptr};
    if (!searched) return 1;
  } else {
    if (!FindName(written, name)) return 0;
    if (!searched ||
        NamesAFile(
            Listed() ? ListedPresence(&State.listings[0], "", written) : MAYBE,
            name->path))
      return 1;
  }
  char* path = static_cast<char*>(
      PlatformAllocate(State.longestDir + std::strlen(written) + 2));
  if (path == nullptr) {
    ReleaseFoundName(name);
    Report(MSG_OUT_OF_MEMORY);
    return 0;
  }
  for (std::uint32_t dir = 0; dir < State.count; dir++) {
    const char* directory = State.text + State.starts[dir];
    Presence presence =
        Listed() ? ListedPresence(&State.listings[dir + 1], directory, written)
                 : MAYBE;
    if (presence == ABSENT) continue;
    Join(dir, written, path);
    FoundName tried;
    if (!FindName(path, &tried)) {
      PlatformRelease(path);
      ReleaseFoundName(name);
      return 0;
    }
    if (NamesAFile(presence, tried.path)) {
      ReleaseFoundName(name);
      if (tried.found != nullptr) {
        PlatformRelease(path);
        *name = tried;
      } else {
        name->found = path;
        name->path = path;
      }
      return 1;
    }
    ReleaseFoundName(&tried);
  }
  PlatformRelease(path);
  return 1;
}

void ReleaseIncludeDirs() {
  PlatformRelease(State.text);
  PlatformRelease(State.starts);
  PlatformRelease(State.listings);
  State = {};
}
