#include "names/dos_names.h"

#include <cstdint>
#include <cstring>

#include "base/heap_arrays.h"
#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"
#include "names/listings.h"

namespace {

// The entry of the listing `listing` that the `length` characters at
// `component` match, or null. Of entries that differ in case only, the one
// taken is the first in byte order (strcmp compares the bytes as unsigned).
const char* FindEntry(std::uint32_t listing, const char* component,
                      std::size_t length) {
  ListingSearch search = BeginListingSearch(listing, component, length);
  const char* first = nullptr;
  int file;
  for (const char* name; (name = NextListed(&search, &file)) != nullptr;)
    if (first == nullptr || std::strcmp(name, first) < 0) first = name;
  return first;
}

// The longest component DOS keeps: eight characters, a dot and three.
const std::size_t SHORT_NAME_SIZE = 12;

// The `length` characters at `component` cut as DOS cuts a name: the part
// before its first dot to eight characters, the part after it to three.
// Stores the cut in `cut` and returns its length, or 0 when the cut leaves
// the component as it is.
std::size_t CutAsDos(const char* component, std::size_t length, char* cut) {
  const char* dot =
      static_cast<const char*>(std::memchr(component, '.', length));
  std::size_t base = dot == nullptr ? length : dot - component;
  std::size_t used = base < 8 ? base : 8;
  std::memcpy(cut, component, used);
  if (dot != nullptr) {
    std::size_t extension = length - base - 1;
    if (extension > 3) extension = 3;
    cut[used++] = '.';
    std::memcpy(cut + used, dot + 1, extension);
    used += extension;
  }
  return used < length ? used : 0;
}

// The path being found, in a buffer of its own that grows.
struct Path {
  char* text = nullptr;
  std::size_t used = 0, size = 0;
};

// Appends `length` characters and keeps the path zero-terminated. Returns
// 0 when the memory is not there.
int Append(Path* path, const char* characters, std::size_t length) {
  if (!ReserveArray(reinterpret_cast<void**>(&path->text), &path->size,
                    path->used + length + 1, 1))
    return 0;
  std::memcpy(path->text + path->used, characters, length);
  path->used += length;
  path->text[path->used] = '\0';
  return 1;
}

enum LookUpResult { LOOKED_UP_NO_MEMORY = 0, FOUND = 1, NOT_FOUND = 2 };

// Whether the directory of `path` (ending in '/', neither the current one
// nor the root) is a file that a name goes on behind, so that "." and ".."
// after it name nothing. Only a directory that cannot be listed is asked
// about.
LookUpResult IsAFile(const Path& path) {
  std::uint32_t listing;
  switch (ListDirectory(path.text, &listing)) {
    case LISTING_NO_MEMORY:
      return LOOKED_UP_NO_MEMORY;
    case LISTING_REFUSED:
      return RefusedListingIsAFile(listing) ? FOUND : NOT_FOUND;
    case LISTING_MADE:
      break;
  }
  return NOT_FOUND;
}

// Looks `written` up component by component into `path`.
LookUpResult LookUp(const char* written, Path* path) {
  const char* p = written;
  if (IsDosSeparator(*p)) {
    if (!Append(path, "/", 1)) return LOOKED_UP_NO_MEMORY;
    while (IsDosSeparator(*p)) p++;
  }
  if (*p == '\0') return NOT_FOUND;
  bool afterDots = false;
  for (;;) {
    const char* component = p;
    while (*p != '\0' && !IsDosSeparator(*p)) p++;
    std::size_t length = static_cast<std::size_t>(p - component);
    bool last = *p == '\0';
    if ((length == 1 || length == 2) && component[0] == '.' &&
        component[length - 1] == '.') {
      // The current directory and the root are no files, nor is what a
      // path that ends in "." or ".." names.
      if (path->used > 1 && !afterDots) {
        LookUpResult file = IsAFile(*path);
        if (file == LOOKED_UP_NO_MEMORY) return LOOKED_UP_NO_MEMORY;
        if (file == FOUND) return NOT_FOUND;
      }
      if (!Append(path, component, length)) return LOOKED_UP_NO_MEMORY;
      afterDots = true;
    } else {
      afterDots = false;
      std::uint32_t listing;
      ListingResult listed =
          ListDirectory(path->used == 0 ? "" : path->text, &listing);
      if (listed == LISTING_NO_MEMORY) return LOOKED_UP_NO_MEMORY;
      if (listed == LISTING_REFUSED) return NOT_FOUND;
      // DOS cuts a long name to 8.3 before it looks: the cut is looked
      // for where the name as written is not there.
      char cut[SHORT_NAME_SIZE];
      const std::size_t cutLength = CutAsDos(component, length, cut);
      const char* name = FindEntry(listing, component, length);
      if (name == nullptr) {
        length = cutLength;
        if (length != 0) name = FindEntry(listing, cut, length);
        if (name == nullptr) return NOT_FOUND;
      }
      if (!Append(path, name, length)) return LOOKED_UP_NO_MEMORY;
    }
    if (last) return FOUND;
    if (!Append(path, "/", 1)) return LOOKED_UP_NO_MEMORY;
    while (IsDosSeparator(*p)) p++;
    if (*p == '\0') return NOT_FOUND;  // a directory, no file
  }
}

}  // namespace

int FindName(const char* written, FoundName* name) {
  name->path = written;
  name->found = nullptr;
  // A host that finds names as DOS does opens them as written, but two
  // spellings of one file must still be listed as one: every name is
  // looked up for its spelling on disk.
  if (!DosNames || (!PlatformFindsDosNames() && PlatformIsFile(written)))
    return 1;
  Path path;
  LookUpResult result = LookUp(written, &path);
  if (result == FOUND) {
    name->found = path.text;
    name->path = path.text;
    return 1;
  }
  PlatformRelease(path.text);
  if (result == NOT_FOUND) return 1;
  Report(MSG_OUT_OF_MEMORY);
  name->path = nullptr;
  return 0;
}

void ReleaseFoundName(FoundName* name) {
  PlatformRelease(name->found);
  name->found = nullptr;
  name->path = nullptr;
}
