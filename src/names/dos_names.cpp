#include "names/dos_names.h"

#include <cstdint>
#include <cstring>

#include "base/hash_table.h"
#include "base/heap_arrays.h"
#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"

namespace {

const std::uint32_t NONE = 0xFFFFFFFFu;

// Room for an entry's name as the host lists it; longer names are passed
// over by the listing and so never match.
const std::size_t ENTRY_NAME_SIZE = 1024;

enum ListState : std::uint8_t {
  UNLISTED = 0,
  LISTED = 1,
  UNLISTABLE = 2,
  NOT_A_DIRECTORY = 3  // a file: it cannot be listed, nor "." or ".." follow
};

// A directory met on the way: the current one, the root, or one reached
// through an entry, "." or "..". A directory is known by the way it was
// reached, which gives its path, so that what a listing yields depends on
// that path alone; and a record costs the same however deep it lies.
struct Directory {
  ListState state;
  std::uint32_t dots[2];  // the directories "." and ".." lead to, or NONE
};

// An entry of a listed directory. Of entries that differ in case only, the
// one kept is the first in byte order.
struct Entry {
  std::uint32_t directory;
  std::size_t name;      // offset of its characters in the text
  std::uint32_t inside;  // the directory it leads to, or NONE
};

// The listings, kept for the run. The table holds the entries' numbers
// under their keys (Key).
struct Listings {
  Directory* directories;
  std::uint32_t directoryCount, directoryCapacity;
  Entry* entries;
  std::uint32_t entryCount, entryCapacity;
  HashTable table;
  char* text;
  std::size_t textUsed, textCapacity;
};

Listings State = {};

// The places the table begins with.
const std::size_t FIRST_TABLE_SIZE = 256;

// The first two directories, made with the first directory record.
const std::uint32_t CURRENT = 0;
const std::uint32_t ROOT = 1;

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

std::uint32_t FoldedHash(const char* name, std::size_t length) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < length; i++)
    hash = (hash ^ Fold(name[i])) * 16777619u;
  return hash;
}

// The key of an entry of `directory` whose name has the folded hash `hash`.
// For one directory, two keys are equal only where the two hashes are.
inline std::uint32_t Key(std::uint32_t directory, std::uint32_t hash) {
  std::uint32_t mixed = hash ^ (directory * 2654435761u);
  return mixed ^ (mixed >> 15);
}

// Whether the zero-terminated `name` equals the `length` characters at
// `component` up to the case of letters.
bool SameUpToCase(const char* name, const char* component, std::size_t length) {
  for (std::size_t i = 0; i < length; i++)
    if (name[i] == '\0' || Fold(name[i]) != Fold(component[i])) return false;
  return name[length] == '\0';
}

// Adds a directory record; stores its number in `id`. Returns 0 when the
// memory is not there.
int AddDirectory(std::uint32_t* id) {
  std::size_t capacity = State.directoryCapacity;
  if (!ReserveArray(reinterpret_cast<void**>(&State.directories), &capacity,
                    State.directoryCount + 1u, sizeof(Directory)))
    return 0;
  State.directoryCapacity = static_cast<std::uint32_t>(capacity);
  State.directories[State.directoryCount] = {UNLISTED, {NONE, NONE}};
  *id = State.directoryCount++;
  return 1;
}

// Gives the table room for one entry more. Returns 0 when the memory is not
// there.
int TableRoom() {
  const std::size_t size = TableSizeForOneMore(State.table, FIRST_TABLE_SIZE);
  if (size == State.table.size) return 1;
  void* places = PlatformAllocate(size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  PlatformRelease(
      MoveTable(&State.table, static_cast<TablePlace*>(places), size));
  return 1;
}

// The entry of `directory` that the `length` characters at `component`
// match, or NONE.
std::uint32_t FindEntry(std::uint32_t directory, const char* component,
                        std::size_t length) {
  TableSearch search =
      BeginSearch(State.table, Key(directory, FoldedHash(component, length)));
  for (std::uint32_t held;
       (held = NextFound(State.table, &search)) != TABLE_NONE;) {
    const Entry& entry = State.entries[held];
    if (entry.directory == directory &&
        SameUpToCase(State.text + entry.name, component, length))
      return held;
  }
  return NONE;
}

// Keeps the listed entry `name` of `directory`, unless an entry that
// differs from it in case only and comes first in byte order is kept
// already. Returns 0 when the memory is not there.
int AddEntry(std::uint32_t directory, const char* name) {
  std::size_t length = std::strlen(name);
  std::uint32_t held = FindEntry(directory, name, length);
  if (held != NONE) {
    // strcmp compares the bytes as unsigned: byte order. Names that differ
    // in case only have the same length, so the new one fits in place.
    char* kept = State.text + State.entries[held].name;
    if (std::strcmp(name, kept) < 0) std::memcpy(kept, name, length);
    return 1;
  }
  std::size_t entryCapacity = State.entryCapacity;
  if (!TableRoom() ||
      !ReserveArray(reinterpret_cast<void**>(&State.entries), &entryCapacity,
                    State.entryCount + 1u, sizeof(Entry)) ||
      !ReserveArray(reinterpret_cast<void**>(&State.text), &State.textCapacity,
                    State.textUsed + length + 1, 1))
    return 0;
  State.entryCapacity = static_cast<std::uint32_t>(entryCapacity);
  State.entries[State.entryCount] = {directory, State.textUsed, NONE};
  std::memcpy(State.text + State.textUsed, name, length + 1);
  State.textUsed += length + 1;
  TablePut(&State.table, Key(directory, FoldedHash(name, length)),
           State.entryCount++);
  return 1;
}

// Lists `directory`, whose path is `path` ("" for the current one, else
// ending in '/'), once. A directory that cannot be listed holds nothing.
// Returns 0 when the memory is not there.
int List(std::uint32_t directory, const char* path) {
  if (State.directories[directory].state != UNLISTED) return 1;
  int handle = PlatformOpenDirectory(path);
  if (handle < 0) {
    State.directories[directory].state = UNLISTABLE;
    return 1;
  }
  char name[ENTRY_NAME_SIZE];
  int hidden = 0;  // hidden entries are found by name all the same
  int result = 1;
  while (result && PlatformReadDirectory(handle, name, sizeof name, &hidden)) {
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
      result = AddEntry(directory, name);
  }
  PlatformCloseDirectory(handle);
  if (result) State.directories[directory].state = LISTED;
  return result;
}

// Whether `directory`, whose path is `path` (ending in '/'), is a file that
// a name goes on behind, so that "." and ".." after it name nothing. Only a
// directory that cannot be listed is asked about. Returns 0 in `*file` for
// a directory, or when the memory for its listing is not there (result 0).
int IsAFile(std::uint32_t directory, char* path, std::size_t used, int* file) {
  *file = 0;
  if (directory == CURRENT || directory == ROOT) return 1;
  if (!List(directory, path)) return 0;
  if (State.directories[directory].state == UNLISTABLE) {
    path[used - 1] = '\0';  // the name without its '/'
    if (PlatformIsFile(path))
      State.directories[directory].state = NOT_A_DIRECTORY;
    path[used - 1] = '/';
  }
  *file = State.directories[directory].state == NOT_A_DIRECTORY;
  return 1;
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

// The directory that `*next` names, made when first met.
int Reach(std::uint32_t* next) {
  if (*next != NONE) return 1;
  return AddDirectory(next);
}

enum LookUpResult { LOOKED_UP_NO_MEMORY = 0, FOUND = 1, NOT_FOUND = 2 };

// Looks `written` up component by component into `path`.
LookUpResult LookUp(const char* written, Path* path) {
  if (State.directoryCount == 0) {
    std::uint32_t id;
    if (!AddDirectory(&id) || !AddDirectory(&id)) return LOOKED_UP_NO_MEMORY;
  }
  const char* p = written;
  std::uint32_t directory = CURRENT;
  if (IsSeparator(*p)) {
    directory = ROOT;
    if (!Append(path, "/", 1)) return LOOKED_UP_NO_MEMORY;
    while (IsSeparator(*p)) p++;
  }
  if (*p == '\0') return NOT_FOUND;
  for (;;) {
    const char* component = p;
    while (*p != '\0' && !IsSeparator(*p)) p++;
    std::size_t length = static_cast<std::size_t>(p - component);
    bool last = *p == '\0';
    if ((length == 1 || length == 2) && component[0] == '.' &&
        component[length - 1] == '.') {
      int file;
      if (!IsAFile(directory, path->text, path->used, &file))
        return LOOKED_UP_NO_MEMORY;
      if (file) return NOT_FOUND;
      std::uint32_t next = State.directories[directory].dots[length - 1];
      if (!Reach(&next) || !Append(path, component, length))
        return LOOKED_UP_NO_MEMORY;
      State.directories[directory].dots[length - 1] = next;
      directory = next;
    } else {
      if (!List(directory, path->used == 0 ? "" : path->text))
        return LOOKED_UP_NO_MEMORY;
      std::uint32_t entry = FindEntry(directory, component, length);
      if (entry == NONE) {
        // DOS cuts a long name to 8.3 before it looks.
        char cut[SHORT_NAME_SIZE];
        length = CutAsDos(component, length, cut);
        if (length != 0) entry = FindEntry(directory, cut, length);
        if (entry == NONE) return NOT_FOUND;
      }
      const char* name = State.text + State.entries[entry].name;
      if (!Append(path, name, length)) return LOOKED_UP_NO_MEMORY;
      if (!last) {
        std::uint32_t inside = State.entries[entry].inside;
        if (!Reach(&inside)) return LOOKED_UP_NO_MEMORY;
        State.entries[entry].inside = inside;
        directory = inside;
      }
    }
    if (last) return FOUND;
    if (!Append(path, "/", 1)) return LOOKED_UP_NO_MEMORY;
    while (IsSeparator(*p)) p++;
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
  ReportOutOfMemory();
  name->path = nullptr;
  return 0;
}

void ReleaseFoundName(FoundName* name) {
  PlatformRelease(name->found);
  name->found = nullptr;
  name->path = nullptr;
}

void ReleaseDosNames() {
  PlatformRelease(State.directories);
  PlatformRelease(State.entries);
  PlatformRelease(State.table.places);
  PlatformRelease(State.text);
  State = {};
}
