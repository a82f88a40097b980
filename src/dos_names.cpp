#include "dos_names.h"

#include <cstdint>
#include <cstring>

#include "messages.h"
#include "platform.h"
#include "settings.h"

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
  std::uint32_t hash;    // of the name with its letters folded
  std::size_t name;      // offset of its characters in Text
  std::uint32_t inside;  // the directory it leads to, or NONE
};

Directory* Directories = nullptr;
std::uint32_t DirectoryCount = 0, DirectoryCapacity = 0;
Entry* Entries = nullptr;
std::uint32_t EntryCount = 0, EntryCapacity = 0;
std::uint32_t* Table = nullptr;  // entry number + 1, or 0 for free
std::size_t TableSize = 0;       // a power of two, at least twice EntryCount
char* Text = nullptr;
std::size_t TextUsed = 0, TextCapacity = 0;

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

// Where the search for an entry of `directory` with the folded hash `hash`
// begins.
inline std::size_t Home(std::uint32_t directory, std::uint32_t hash) {
  std::uint32_t mixed = hash ^ (directory * 2654435761u);
  return (mixed ^ (mixed >> 15)) & (TableSize - 1);
}

// Whether the zero-terminated `name` equals the `length` characters at
// `component` up to the case of letters.
bool SameUpToCase(const char* name, const char* component, std::size_t length) {
  for (std::size_t i = 0; i < length; i++)
    if (name[i] == '\0' || Fold(name[i]) != Fold(component[i])) return false;
  return name[length] == '\0';
}

// Makes room for `count` elements of `size` bytes in `*block`; 0 when the
// memory is not there, with the block as it was.
int Reserve(void** block, std::size_t* capacity, std::size_t count,
            std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 16 ? 16 : *capacity;
  while (grown < count) grown *= 2;
  void* moved = *block == nullptr ? PlatformAllocate(grown * size)
                                  : PlatformResize(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

// Adds a directory record; stores its number in `id`. Returns 0 when the
// memory is not there.
int AddDirectory(std::uint32_t* id) {
  std::size_t capacity = DirectoryCapacity;
  if (!Reserve(reinterpret_cast<void**>(&Directories), &capacity,
               DirectoryCount + 1u, sizeof(Directory)))
    return 0;
  DirectoryCapacity = static_cast<std::uint32_t>(capacity);
  Directories[DirectoryCount] = {UNLISTED, {NONE, NONE}};
  *id = DirectoryCount++;
  return 1;
}

int GrowTable() {
  std::size_t size = TableSize == 0 ? 256 : TableSize * 2;
  std::uint32_t* table = static_cast<std::uint32_t*>(
      PlatformAllocate(size * sizeof(std::uint32_t)));
  if (table == nullptr) return 0;
  std::memset(table, 0, size * sizeof(std::uint32_t));
  PlatformRelease(Table);
  Table = table;
  TableSize = size;
  for (std::uint32_t id = 0; id < EntryCount; id++) {
    std::size_t position = Home(Entries[id].directory, Entries[id].hash);
    while (Table[position] != 0) position = (position + 1) & (TableSize - 1);
    Table[position] = id + 1;
  }
  return 1;
}

// The entry of `directory` that the `length` characters at `component`
// match, or NONE.
std::uint32_t FindEntry(std::uint32_t directory, const char* component,
                        std::size_t length) {
  if (TableSize == 0) return NONE;
  std::uint32_t hash = FoldedHash(component, length);
  for (std::size_t position = Home(directory, hash); Table[position] != 0;
       position = (position + 1) & (TableSize - 1)) {
    const Entry& entry = Entries[Table[position] - 1];
    if (entry.directory == directory && entry.hash == hash &&
        SameUpToCase(Text + entry.name, component, length))
      return Table[position] - 1;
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
    char* kept = Text + Entries[held].name;
    if (std::strcmp(name, kept) < 0) std::memcpy(kept, name, length);
    return 1;
  }
  std::size_t entryCapacity = EntryCapacity;
  if ((2 * (static_cast<std::size_t>(EntryCount) + 1) > TableSize &&
       !GrowTable()) ||
      !Reserve(reinterpret_cast<void**>(&Entries), &entryCapacity,
               EntryCount + 1u, sizeof(Entry)) ||
      !Reserve(reinterpret_cast<void**>(&Text), &TextCapacity,
               TextUsed + length + 1, 1))
    return 0;
  EntryCapacity = static_cast<std::uint32_t>(entryCapacity);
  std::uint32_t hash = FoldedHash(name, length);
  Entries[EntryCount] = {directory, hash, TextUsed, NONE};
  std::memcpy(Text + TextUsed, name, length + 1);
  TextUsed += length + 1;
  std::size_t position = Home(directory, hash);
  while (Table[position] != 0) position = (position + 1) & (TableSize - 1);
  Table[position] = ++EntryCount;
  return 1;
}

// Lists `directory`, whose path is `path` ("" for the current one, else
// ending in '/'), once. A directory that cannot be listed holds nothing.
// Returns 0 when the memory is not there.
int List(std::uint32_t directory, const char* path) {
  if (Directories[directory].state != UNLISTED) return 1;
  int handle = PlatformOpenDirectory(path);
  if (handle < 0) {
    Directories[directory].state = UNLISTABLE;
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
  if (result) Directories[directory].state = LISTED;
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
  if (Directories[directory].state == UNLISTABLE) {
    path[used - 1] = '\0';  // the name without its '/'
    if (PlatformIsFile(path)) Directories[directory].state = NOT_A_DIRECTORY;
    path[used - 1] = '/';
  }
  *file = Directories[directory].state == NOT_A_DIRECTORY;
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
  if (!Reserve(reinterpret_cast<void**>(&path->text), &path->size,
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
  if (DirectoryCount == 0) {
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
      std::uint32_t next = Directories[directory].dots[length - 1];
      if (!Reach(&next) || !Append(path, component, length))
        return LOOKED_UP_NO_MEMORY;
      Directories[directory].dots[length - 1] = next;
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
      const char* name = Text + Entries[entry].name;
      if (!Append(path, name, length)) return LOOKED_UP_NO_MEMORY;
      if (!last) {
        std::uint32_t inside = Entries[entry].inside;
        if (!Reach(&inside)) return LOOKED_UP_NO_MEMORY;
        Entries[entry].inside = inside;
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
  PlatformRelease(Directories);
  PlatformRelease(Entries);
  PlatformRelease(Table);
  PlatformRelease(Text);
  Directories = nullptr;
  Entries = nullptr;
  Table = nullptr;
  Text = nullptr;
  DirectoryCount = DirectoryCapacity = 0;
  EntryCount = EntryCapacity = 0;
  TableSize = 0;
  TextUsed = TextCapacity = 0;
}
