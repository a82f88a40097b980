#include "scan_cache.h"

#include <cstdlib>
#include <cstring>

#include "dos_names.h"
#include "file_slots.h"
#include "messages.h"
#include "scanner.h"
#include "settings.h"

namespace {

// The cache only saves time: when it cannot get memory it stops keeping
// anything and the program reads every file as if there were none. It takes
// its memory straight from the C library, apart from the list's allocator,
// so that the list fails exactly where it would without the cache.

enum FileState : std::uint8_t { UNKNOWN = 0, MISSING = 1, READ = 2 };

// One distinct name met in the run, as a file name or an include name.
struct Name {
  std::size_t text;  // offset of its characters in Text
  std::uint32_t hash;
  std::uint32_t mark;   // == Generation: held in the list for this source
  std::uint32_t found;  // --dos-names: the name found on disk + 1, 0 if unknown
  FileState state[4];   // by matcher and line rule: SCAN_ASM 1, LongLines 2
  std::size_t first[4];  // its yields: Yields[first] onward
  std::uint32_t count[4];
};

Name* Names = nullptr;
std::uint32_t NameCount = 0, NameCapacity = 0;
char* Text = nullptr;
std::size_t TextUsed = 0, TextCapacity = 0;
std::uint32_t* Table = nullptr;  // name number + 1, or 0 for free
std::size_t TableSize = 0;       // a power of two, at least twice NameCount
std::uint32_t* Yields = nullptr;
std::size_t YieldCount = 0, YieldCapacity = 0;
std::uint32_t SlotName[SLOT_LIMIT];  // the name number of each list entry
std::uint32_t Generation = 1;        // one for each top-level source
int Recording = 0;
std::size_t RecordStart = 0;
int Broken = 0;

std::uint32_t Hash(const char* name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p; p++)
    hash = (hash ^ *p) * 16777619u;
  return hash ^ (hash >> 16);
}

// Makes room for `count` elements of `size` bytes; 0 when memory is out.
int Reserve(void** block, std::size_t* capacity, std::size_t count,
            std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 64 ? 64 : *capacity;
  while (grown < count) grown *= 2;
  void* moved = std::realloc(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

int GrowTable() {
  std::size_t size = TableSize == 0 ? 1024 : TableSize * 2;
  std::uint32_t* table =
      static_cast<std::uint32_t*>(std::calloc(size, sizeof(std::uint32_t)));
  if (table == nullptr) return 0;
  for (std::uint32_t id = 0; id < NameCount; id++) {
    std::size_t position = Names[id].hash & (size - 1);
    while (table[position] != 0) position = (position + 1) & (size - 1);
    table[position] = id + 1;
  }
  std::free(Table);
  Table = table;
  TableSize = size;
  return 1;
}

// Finds or adds `name`; stores its number in `id`. Returns 0 when memory is
// out, with nothing changed.
int Intern(const char* name, std::uint32_t* id) {
  std::uint32_t hash = Hash(name);
  if (TableSize != 0) {
    for (std::size_t position = hash & (TableSize - 1);;
         position = (position + 1) & (TableSize - 1)) {
      std::uint32_t entry = Table[position];
      if (entry == 0) break;
      const Name& held = Names[entry - 1];
      if (held.hash == hash && std::strcmp(Text + held.text, name) == 0) {
        *id = entry - 1;
        return 1;
      }
    }
  }
  std::size_t length = std::strlen(name) + 1;
  std::size_t nameCapacity = NameCapacity;
  if ((2 * (static_cast<std::size_t>(NameCount) + 1) > TableSize &&
       !GrowTable()) ||
      !Reserve(reinterpret_cast<void**>(&Names), &nameCapacity, NameCount + 1u,
               sizeof(Name)) ||
      !Reserve(reinterpret_cast<void**>(&Text), &TextCapacity,
               TextUsed + length, 1))
    return 0;
  NameCapacity = static_cast<std::uint32_t>(nameCapacity);
  Name& added = Names[NameCount];
  std::memset(&added, 0, sizeof added);
  added.text = TextUsed;
  added.hash = hash;
  std::memcpy(Text + TextUsed, name, length);
  TextUsed += length;
  std::size_t position = hash & (TableSize - 1);
  while (Table[position] != 0) position = (position + 1) & (TableSize - 1);
  Table[position] = NameCount + 1;
  *id = NameCount++;
  return 1;
}

// From here on every file is read and nothing is kept.
void GiveUp() {
  Broken = 1;
  if (Recording) YieldCount = RecordStart;
  Recording = 0;
}

int AddById(std::uint32_t id);

// --dos-names: finds the name `id` on disk once a run, keeps what was found
// in its record, and adds that. Without the memory to keep it, the cache
// gives up and the name found goes to the list straight.
int AddFound(std::uint32_t id) {
  FoundName name;
  int result = FindName(Text + Names[id].text, &name);
  std::uint32_t found;
  if (result && Intern(name.path, &found)) {
    Names[id].found = found + 1;
    result = AddById(id);
  } else if (result) {
    GiveUp();
    result = AddFileSlot(name.path);
  }
  ReleaseFoundName(&name);
  return result;
}

// Adds the name `id` to the list unless it is held already; a held name is
// marked, so that it costs nothing to meet again in this source. With
// --dos-names the list holds the name found on disk for it instead.
int AddById(std::uint32_t id) {
  if (DosNames && Names[id].found == 0) return AddFound(id);
  if (DosNames) id = Names[id].found - 1;
  if (Names[id].mark == Generation) return 1;
  std::uint16_t before = SlotCount;
  if (!AddFileSlot(Text + Names[id].text)) return 0;
  if (SlotCount != before) {
    Names[id].mark = Generation;
    SlotName[before] = id;
  }
  return 1;
}

// The scan of `path`, known as `id`, with the matcher of `scanner`.
int Collect(std::uint32_t id, const char* path, int nested,
            std::int16_t scanner) {
  int k = (scanner == SCAN_ASM ? 1 : 0) + (LongLines ? 2 : 0);
  if (Names[id].state[k] == MISSING) {
    if (!nested) {
      ReportError("incsift: Can't open '%s'\n", path);
      return 0;
    }
    ReportError("incsift: Warning: can't open '%s'\n", path);
    return 1;
  }
  if (Names[id].state[k] == READ) {
    std::size_t end = Names[id].first[k] + Names[id].count[k];
    for (std::size_t i = Names[id].first[k]; i < end; i++)
      if (!AddById(Yields[i])) return 0;
    return 1;
  }
  Recording = 1;
  RecordStart = YieldCount;
  ReadResult result = ReadIncludes(path, nested, scanner);
  if (!Recording) return result != READ_FAILED;  // gave up meanwhile
  Recording = 0;
  if (result == READ_DONE) {
    Names[id].state[k] = READ;
    Names[id].first[k] = RecordStart;
    Names[id].count[k] = static_cast<std::uint32_t>(YieldCount - RecordStart);
  } else {
    YieldCount = RecordStart;
    if (result == READ_MISSING) Names[id].state[k] = MISSING;
  }
  return result != READ_FAILED;
}

}  // namespace

int CollectSourceIncludes(const char* path, std::int16_t scanner) {
  Generation++;
  std::uint32_t id;
  if (!Broken && !Intern(path, &id)) GiveUp();
  if (Broken) return ReadIncludes(path, 0, scanner) != READ_FAILED;
  return Collect(id, path, 0, scanner);
}

int CollectSlotIncludes(std::uint16_t slot, std::int16_t scanner) {
  if (Broken) return ReadIncludes(FileSlot[slot], 1, scanner) != READ_FAILED;
  return Collect(SlotName[slot], FileSlot[slot], 1, scanner);
}

int AddInclude(const char* name) {
  std::uint32_t id;
  if (!Broken && (!Intern(name, &id) ||
                  !Reserve(reinterpret_cast<void**>(&Yields), &YieldCapacity,
                           YieldCount + 1, sizeof(std::uint32_t))))
    GiveUp();
  if (Broken) return AddFoundName(name);
  if (Recording) Yields[YieldCount++] = id;
  return AddById(id);
}

void ReleaseScanCache() {
  std::free(Names);
  std::free(Text);
  std::free(Table);
  std::free(Yields);
  Names = nullptr;
  Text = nullptr;
  Table = nullptr;
  Yields = nullptr;
  NameCount = NameCapacity = 0;
  TextUsed = TextCapacity = 0;
  TableSize = 0;
  YieldCount = YieldCapacity = 0;
  Generation = 1;
  Recording = 0;
  Broken = 0;
}
