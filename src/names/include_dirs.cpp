#include "names/include_dirs.h"

#include <algorithm>
#include <cstring>

#include "base/heap_arrays.h"
#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"

std::uint32_t IncludeDirCount = 0;

namespace {

// The directories, each zero-terminated, one after the other in Text, and
// where each begins.
char* Text = nullptr;
std::size_t TextUsed = 0, TextCapacity = 0;
std::size_t* Starts = nullptr;
std::size_t StartCapacity = 0;
std::size_t LongestDir = 0;

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The listings of the current directory and of the directories in the
// list, each made once, when first needed: a name whose first component is
// no entry of a directory, in either case, cannot be there, and one that is
// an entry the listing knows to be a file is one; the host is not asked
// about either. Letters are compared in either case so that a file system
// that finds names in either case is not second-guessed. Only used where
// names are tried as written ('/' between directories, no look-up): a
// listing only saves time, so one that cannot be made, for want of memory
// or because the directory cannot be listed, rules nothing out.
enum ListState : std::uint8_t { UNLISTED = 0, LISTED = 1, UNKNOWN = 2 };
struct Listing {
  ListState state;
  std::size_t first, count;  // its entries, at Sorted[first] on
};
Listing* Listings = nullptr;  // [0] the current directory, [1 + n] dir n
std::size_t ListingCapacity = 0;
// Each entry in Names: a byte that is 1 for a file, then its name and a
// NUL. Sorted holds where each begins, in the order of the names in each
// listing.
std::size_t* Sorted = nullptr;
std::size_t SortedCount = 0, SortedCapacity = 0;
char* Names = nullptr;
std::size_t NamesUsed = 0, NamesCapacity = 0;

// Room for an entry's name as the host lists it; a longer name is passed
// over by the listing, which then rules nothing out.
const std::size_t ENTRY_NAME_SIZE = 1024;

inline unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Compares the zero-terminated `name` with the `length` characters at
// `component`, letters folded: below 0, 0 or above 0.
int CompareFolded(const char* name, const char* component, std::size_t length) {
  for (std::size_t i = 0; i < length; i++) {
    if (name[i] == '\0') return -1;
    int difference = Fold(name[i]) - Fold(component[i]);
    if (difference != 0) return difference;
  }
  return name[length] == '\0' ? 0 : 1;
}

// Whether the zero-terminated `a` comes before `b`, letters folded.
bool BeforeFolded(const char* a, const char* b) {
  for (;; a++, b++) {
    int difference = Fold(*a) - Fold(*b);
    if (difference != 0 || *a == '\0') return difference < 0;
  }
}

// Lists the directory `path` ("" for the current one, else ending in '/')
// as listing `k`.
void List(std::size_t k, const char* path) {
  Listing& listing = Listings[k];
  listing.state = UNKNOWN;
  int handle = PlatformOpenDirectory(path);
  if (handle < 0) return;
  const std::size_t first = SortedCount, used = NamesUsed;
  char name[ENTRY_NAME_SIZE];
  int hidden = 0;
  bool whole = true;
  while (whole && PlatformReadDirectory(handle, name, sizeof name, &hidden)) {
    std::size_t length = std::strlen(name);
    if (length + 1 >= sizeof name ||
        !ReserveArray(reinterpret_cast<void**>(&Names), &NamesCapacity,
                      NamesUsed + length + 2, 1) ||
        !ReserveArray(reinterpret_cast<void**>(&Sorted), &SortedCapacity,
                      SortedCount + 1, sizeof(std::size_t))) {
      whole = false;
      break;
    }
    Names[NamesUsed] = static_cast<char>(PlatformEntryIsFile(handle));
    std::memcpy(Names + NamesUsed + 1, name, length + 1);
    Sorted[SortedCount++] = NamesUsed;
    NamesUsed += length + 2;
  }
  PlatformCloseDirectory(handle);
  if (!whole) {
    SortedCount = first;
    NamesUsed = used;
    return;
  }
  std::sort(Sorted + first, Sorted + SortedCount,
            [](std::size_t a, std::size_t b) {
              return BeforeFolded(Names + a + 1, Names + b + 1);
            });
  listing = {LISTED, first, SortedCount - first};
}

enum Presence { ABSENT, MAYBE, A_FILE };

// What the listing `k` of the directory `directory` ("" for the current
// one) tells of `written` there: ABSENT when no entry is the name's first
// component, A_FILE when the name is one component and an entry of that
// very name is a file, else MAYBE.
Presence Holds(std::size_t k, const char* directory, const char* written) {
  if (DosNames || PlatformFindsDosNames()) return MAYBE;
  std::size_t length = std::strcspn(written, "/");
  if (length == 0 || (written[0] == '.' &&
                      (length == 1 || (length == 2 && written[1] == '.'))))
    return MAYBE;
  if (Listings[k].state == UNLISTED) {
    std::size_t size = std::strlen(directory);
    char* path = static_cast<char*>(PlatformAllocate(size + 2));
    if (path == nullptr) return MAYBE;
    std::memcpy(path, directory, size);
    if (size > 0 && path[size - 1] != '/') path[size++] = '/';
    path[size] = '\0';
    List(k, path);
    PlatformRelease(path);
  }
  const Listing& listing = Listings[k];
  if (listing.state != LISTED) return MAYBE;
  const std::size_t* at = Sorted + listing.first;
  const std::size_t* end = at + listing.count;
  at = std::lower_bound(
      at, end, written, [length](std::size_t entry, const char* name) {
        return CompareFolded(Names + entry + 1, name, length) < 0;
      });
  if (at == end || CompareFolded(Names + *at + 1, written, length) != 0)
    return ABSENT;
  if (written[length] != '\0') return MAYBE;
  for (; at != end && CompareFolded(Names + *at + 1, written, length) == 0;
       at++) {
    if (Names[*at] == 1 && std::strcmp(Names + *at + 1, written) == 0)
      return A_FILE;
  }
  return MAYBE;
}

// Whether `path`, which the listing tells `presence` of, names a file.
bool NamesAFile(Presence presence, const char* path) {
  return presence == A_FILE || (presence == MAYBE && PlatformIsFile(path));
}

// Whether `written` names its file from the root or from a drive: such a
// name is not searched.
bool IsAnchored(const char* written) {
  char first = written[0];
  bool letter =
      (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return IsSeparator(first) || (letter && written[1] == ':');
}

// Writes the directory numbered `dir` and `written` behind it into `path`,
// which has room for both, a '/' and a NUL. On a host where '\' separates
// directories, the name's '\' are written as '/' too.
void Join(std::uint32_t dir, const char* written, char* path) {
  const char* directory = Text + Starts[dir];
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

int AddIncludeDirs(const char* dirs) {
  const std::uint32_t count = IncludeDirCount;
  const std::size_t used = TextUsed;
  const std::size_t longest = LongestDir;
  for (const char* p = dirs;;) {
    const char* end = std::strchr(p, ';');
    if (end == nullptr) end = p + std::strlen(p);
    std::size_t length = static_cast<std::size_t>(end - p);
    if (length > 0) {
      if (!ReserveArray(reinterpret_cast<void**>(&Text), &TextCapacity,
                        TextUsed + length + 1, 1) ||
          !ReserveArray(reinterpret_cast<void**>(&Starts), &StartCapacity,
                        IncludeDirCount + std::size_t{1},
                        sizeof(std::size_t)) ||
          !ReserveArray(reinterpret_cast<void**>(&Listings), &ListingCapacity,
                        IncludeDirCount + std::size_t{2}, sizeof(Listing))) {
        IncludeDirCount = count;
        TextUsed = used;
        LongestDir = longest;
        ReportOutOfMemory();
        return 0;
      }
      if (IncludeDirCount == 0) Listings[0] = {UNLISTED, 0, 0};
      Listings[IncludeDirCount + 1] = {UNLISTED, 0, 0};
      Starts[IncludeDirCount++] = TextUsed;
      for (std::size_t i = 0; i < length; i++)
        Text[TextUsed++] = p[i] == '\\' ? '/' : p[i];
      Text[TextUsed++] = '\0';
      if (length > LongestDir) LongestDir = length;
    }
    if (*end == '\0') return 1;
    p = end + 1;
  }
}

int FindInclude(const char* written, FoundName* name) {
  if (!FindName(written, name)) return 0;
  if (IncludeDirCount == 0 || IsAnchored(written) ||
      NamesAFile(Holds(0, "", written), name->path))
    return 1;
  char* path = static_cast<char*>(
      PlatformAllocate(LongestDir + std::strlen(written) + 2));
  if (path == nullptr) {
    ReleaseFoundName(name);
    ReportOutOfMemory();
    return 0;
  }
  for (std::uint32_t dir = 0; dir < IncludeDirCount; dir++) {
    const char* directory = Text + Starts[dir];
    Presence presence = Holds(dir + std::size_t{1}, directory, written);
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
  PlatformRelease(Text);
  PlatformRelease(Starts);
  PlatformRelease(Listings);
  PlatformRelease(Sorted);
  PlatformRelease(Names);
  Text = nullptr;
  Starts = nullptr;
  Listings = nullptr;
  Sorted = nullptr;
  Names = nullptr;
  TextUsed = TextCapacity = StartCapacity = LongestDir = 0;
  ListingCapacity = SortedCount = SortedCapacity = NamesUsed = NamesCapacity =
      0;
  IncludeDirCount = 0;
}
