#include "walk/extra_rules.h"

#include <cstdint>
#include <cstring>

#include "base/hash_table.h"
#include "base/heap_arrays.h"
#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"
#include "names/dos_names.h"
#include "walk/file_slots.h"

namespace {

// Distinct names in the order first added. The texts are kept in chunks
// that never move, so that `names` can point into them; the table finds a
// name by its hash.
struct NameSet {
  char** names = nullptr;
  std::uint32_t* lengths = nullptr;
  std::size_t count = 0, capacity = 0, lengthCapacity = 0;
  HashTable table = {};  // each name's index under its hash
  char** chunks = nullptr;
  std::size_t chunkCount = 0, chunkCapacity = 0;
  std::size_t chunkUsed = 0, chunkSize = 0;  // of the last chunk
};

const std::size_t TEXT_CHUNK = 16 * 1024;
const std::size_t FIRST_TABLE_SIZE = 64;

NameSet Phony;    // --phony-headers
NameSet Depends;  // --depend-rule
NameSet Missing;  // the current source's files that could not be opened

// Whether the set holds the `length` bytes of `name`, whose hash is `hash`.
bool Holds(const NameSet& set, const char* name, std::size_t length,
           std::uint32_t hash) {
  TableSearch search = BeginSearch(set.table, hash);
  for (std::uint32_t held;
       (held = NextFound(set.table, &search)) != TABLE_NONE;)
    if (set.lengths[held] == length &&
        std::memcmp(set.names[held], name, length) == 0)
      return true;
  return false;
}

// Gives the set's table room for one name more. Returns 0 when the memory
// is not there.
int TableRoom(NameSet* set) {
  const std::size_t size = TableSizeForOneMore(set->table, FIRST_TABLE_SIZE);
  if (size == set->table.size) return 1;
  void* places = PlatformAllocate(size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  PlatformRelease(
      MoveTable(&set->table, static_cast<TablePlace*>(places), size));
  return 1;
}

// Stores a copy of the `length` bytes of `name`; null when memory is out.
char* StoreText(NameSet* set, const char* name, std::size_t length) {
  if (set->chunkSize - set->chunkUsed < length + 1) {
    std::size_t size = length + 1 > TEXT_CHUNK ? length + 1 : TEXT_CHUNK;
    if (!ReserveArray(reinterpret_cast<void**>(&set->chunks),
                      &set->chunkCapacity, set->chunkCount + 1, sizeof(char*)))
      return nullptr;
    char* chunk = static_cast<char*>(PlatformAllocate(size));
    if (chunk == nullptr) return nullptr;
    set->chunks[set->chunkCount++] = chunk;
    set->chunkUsed = 0;
    set->chunkSize = size;
  }
  char* text = set->chunks[set->chunkCount - 1] + set->chunkUsed;
  std::memcpy(text, name, length);
  text[length] = '\0';
  set->chunkUsed += length + 1;
  return text;
}

// Adds the `length` bytes of `name` unless the set holds them. Returns 1,
// or 0 after writing "Out of memory\n".
int Add(NameSet* set, const char* name, std::size_t length) {
  const std::uint32_t hash = HashName(name, length);
  if (Holds(*set, name, length, hash)) return 1;
  char* text = nullptr;
  if (!TableRoom(set) ||
      !ReserveArray(reinterpret_cast<void**>(&set->names), &set->capacity,
                    set->count + 1, sizeof(char*)) ||
      !ReserveArray(reinterpret_cast<void**>(&set->lengths),
                    &set->lengthCapacity, set->count + 1,
                    sizeof(std::uint32_t)) ||
      (text = StoreText(set, name, length)) == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  set->names[set->count] = text;
  set->lengths[set->count] = static_cast<std::uint32_t>(length);
  TablePut(&set->table, hash, static_cast<std::uint32_t>(set->count++));
  return 1;
}

void Release(NameSet* set) {
  for (std::size_t i = 0; i < set->chunkCount; i++)
    PlatformRelease(set->chunks[i]);
  PlatformRelease(set->chunks);
  PlatformRelease(set->names);
  PlatformRelease(set->lengths);
  PlatformRelease(set->table.places);
  *set = NameSet();
}

// The source `path` for the output file's rule, under the name it was
// opened by: make dates only a file it finds.
int NoteOpenedSource(const char* path) {
  FoundName found;
  int result = FindName(path, &found) &&
               Add(&Depends, found.path, std::strlen(found.path));
  ReleaseFoundName(&found);
  return result;
}

}  // namespace

void ForgetMissingFiles() {
  if (Missing.count == 0) return;
  // The arrays and the table are kept for the next source; the texts go.
  std::memset(Missing.table.places, 0,
              Missing.table.size * sizeof *Missing.table.places);
  Missing.table.count = 0;
  Missing.count = 0;
  for (std::size_t i = 0; i < Missing.chunkCount; i++)
    PlatformRelease(Missing.chunks[i]);
  Missing.chunkCount = Missing.chunkUsed = Missing.chunkSize = 0;
}

int NoteMissingFile(const char* name) {
  if (!OmitMissing && !DependRule) return 1;
  return Add(&Missing, name, std::strlen(name));
}

std::size_t MissingFileCount() { return Missing.count; }

int IsMissingFile(const char* name, std::size_t length) {
  return Missing.count != 0 &&
         Holds(Missing, name, length, HashName(name, length));
}

int NoteRuleFiles(const char* path) {
  if (!PhonyHeaders && !DependRule) return 1;
  if (DependRule && !NoteOpenedSource(path)) return 0;
  for (std::uint16_t slot = 0; slot < SlotCount; slot++) {
    const char* name = FileSlot[slot];
    std::size_t length = SlotLengths[slot];
    bool missing = IsMissingFile(name, length);
    if (PhonyHeaders && !(missing && OmitMissing) && !Add(&Phony, name, length))
      return 0;
    if (DependRule && !missing && !Add(&Depends, name, length)) return 0;
  }
  return 1;
}

CollectedNames DependFiles() {
  return CollectedNames{Depends.names, Depends.lengths, Depends.count};
}

CollectedNames PhonyNames() {
  return CollectedNames{Phony.names, Phony.lengths, Phony.count};
}

void ReleaseExtraRules() {
  Release(&Phony);
  Release(&Depends);
  Release(&Missing);
}
