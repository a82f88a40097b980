#include "file_scans.h"

#include <cstring>

#include "dos_names.h"
#include "extra_rules.h"
#include "file_slots.h"
#include "include_dirs.h"
#include "memo_heap.h"
#include "messages.h"
#include "settings.h"
#include "text_file.h"

namespace {

// The memo only saves time, so running out of its heap costs only time: a
// name that cannot be numbered goes to the list by its text, a file whose
// name cannot be numbered is read as if there were no memo, and a reading
// that cannot be kept whole is not kept at all, so that the file is read
// again wherever it is met.

// A file is read one way for each matcher and each line rule, since either
// may change what its lines yield.
const int READINGS = 2 * MATCHER_COUNT;

inline int Reading(Matcher matcher) {
  return matcher + (LongLines ? MATCHER_COUNT : 0);
}

// Each distinct name met in the run, as a file name or an include name, has
// a number: its place in Names and in the arrays beside it. The number
// stands for it in the list and in the yields.

// What one reading of a file yielded: the `count` names from Yields[first]
// on, when it was read to its end; else NOT_READ or NOT_OPENED in `count`.
struct Kept {
  std::uint32_t first;
  std::uint32_t count;
};

const std::uint32_t NOT_READ = 0xFFFFFFFFu;    // not read this way yet
const std::uint32_t NOT_OPENED = 0xFFFFFFFEu;  // could not be opened
// Yields are kept only below this place, so that every first and count is.
const std::size_t YIELD_LIMIT = NOT_OPENED;

NumberedName* Names = nullptr;
std::uint32_t* Hashes = nullptr;
// With --dos-names or search directories: the number of the name found for
// each name as written + 1, or 0 when not looked up under the settings of
// FoundFor.
std::uint32_t* Found = nullptr;
// For each way, the readings of names 0 to KeptCount[way] - 1; a name
// beyond is not read that way yet. A way is given memory only once a file
// is read that way, and only up to the names read.
Kept* Readings[READINGS] = {};
std::uint32_t KeptCount[READINGS] = {};
std::uint32_t NameCount = 0;
std::size_t NameCapacity = 0, HashCapacity = 0, FoundCapacity = 0;
std::size_t KeptCapacity[READINGS] = {};

// The texts of the names, in chunks that never move, since the list keeps
// pointers into them: each chunk is filled and a new one begun.
const std::size_t TEXT_CHUNK = 64 * 1024;
char** Chunks = nullptr;
std::size_t ChunkCount = 0, ChunkCapacity = 0;
std::size_t ChunkUsed = 0, ChunkSize = 0;  // of the last chunk
std::uint32_t* Table = nullptr;            // name number + 1, or 0 for free
std::size_t TableSize = 0;  // a power of two, at least twice NameCount
std::uint32_t* Yields = nullptr;
std::size_t YieldCount = 0, YieldCapacity = 0;
int Recording = 0;  // a reading is being kept, from Yields[RecordStart] on
std::size_t RecordStart = 0;

// The settings that decide which name is found for a name as written: the
// found names are kept while they stay as they are. Both only ever grow in
// a run, and the found name of a name that was not found may change when
// they do.
struct FoundSettings {
  std::uint16_t dosNames;
  std::uint32_t includeDirs;
};
FoundSettings FoundFor = {0, 0};

// Whether a name as written may be listed as another.
inline bool Finding() { return DosNames || IncludeDirCount != 0; }

// Forgets the found names when the settings they were found under have
// changed since.
void KeepFoundNames() {
  if (FoundFor.dosNames == DosNames && FoundFor.includeDirs == IncludeDirCount)
    return;
  if (NameCount != 0) std::memset(Found, 0, NameCount * sizeof *Found);
  FoundFor = {DosNames, IncludeDirCount};
}

enum ReadResult {
  READ_FAILED = 0,  // the scan must end; reported
  READ_DONE = 1,    // read to its end
  READ_GONE = 2     // a nested file that cannot be opened; warned about
};

// Mixes the `length` bytes of `name` eight at a time; the last eight (or
// fewer) may overlap the ones before.
std::uint32_t Hash(const char* name, std::size_t length) {
  const std::uint64_t MIX = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = (length + 1) * MIX;
  std::uint64_t word;
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::memcpy(&word, name + at, 8);
    hash = (hash ^ word) * MIX;
    hash ^= hash >> 32;
  }
  if (at < length) {
    if (length >= 8) {
      std::memcpy(&word, name + length - 8, 8);
    } else {
      word = 0;
      for (std::size_t i = 0; i < length; i++)
        word = (word << 8) | static_cast<unsigned char>(name[i]);
    }
    hash = (hash ^ word) * MIX;
    hash ^= hash >> 32;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 29));
}

// Makes room for `count` elements of `size` bytes; 0 when memory is out.
int Reserve(void** block, std::size_t* capacity, std::size_t count,
            std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 64 ? 64 : *capacity;
  while (grown < count) grown *= 2;
  void* moved = MemoResize(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

int GrowTable() {
  std::size_t size = TableSize == 0 ? 1024 : TableSize * 2;
  std::uint32_t* table =
      static_cast<std::uint32_t*>(MemoResize(nullptr, size * sizeof *table));
  if (table == nullptr) return 0;
  std::memset(table, 0, size * sizeof *table);
  for (std::uint32_t id = 0; id < NameCount; id++) {
    std::size_t position = Hashes[id] & (size - 1);
    while (table[position] != 0) position = (position + 1) & (size - 1);
    table[position] = id + 1;
  }
  MemoRelease(Table);
  Table = table;
  TableSize = size;
  return 1;
}

// The reading of the name numbered `id` by `way`.
inline Kept KeptReading(int way, std::uint32_t id) {
  return id < KeptCount[way] ? Readings[way][id] : Kept{0, NOT_READ};
}

// Gives Readings[way][id] a place, with the names before it that had none
// not read. Returns 0 when memory is out, with nothing changed.
int CoverReading(int way, std::uint32_t id) {
  if (id < KeptCount[way]) return 1;
  if (!Reserve(reinterpret_cast<void**>(&Readings[way]), &KeptCapacity[way],
               id + std::size_t{1}, sizeof(Kept)))
    return 0;
  for (std::uint32_t i = KeptCount[way]; i <= id; i++)
    Readings[way][i] = Kept{0, NOT_READ};
  KeptCount[way] = id + 1;
  return 1;
}

// Stores the `length` bytes of `name` and a NUL in the text chunks. Returns
// where, or null when memory is out.
const char* StoreText(const char* name, std::size_t length) {
  if (ChunkSize - ChunkUsed < length + 1) {
    std::size_t size = length + 1 > TEXT_CHUNK ? length + 1 : TEXT_CHUNK;
    if (!Reserve(reinterpret_cast<void**>(&Chunks), &ChunkCapacity,
                 ChunkCount + 1, sizeof(char*)))
      return nullptr;
    char* chunk = static_cast<char*>(MemoResize(nullptr, size));
    if (chunk == nullptr) return nullptr;
    Chunks[ChunkCount++] = chunk;
    ChunkUsed = 0;
    ChunkSize = size;
  }
  char* text = Chunks[ChunkCount - 1] + ChunkUsed;
  std::memcpy(text, name, length);
  text[length] = '\0';
  ChunkUsed += length + 1;
  return text;
}

// Finds or adds `name`; stores its number in `id`. Returns 0 when memory is
// out, with nothing changed.
int Intern(const char* name, std::uint32_t* id) {
  const std::size_t length = std::strlen(name);
  const std::uint32_t hash = Hash(name, length);
  if (TableSize != 0) {
    for (std::size_t position = hash & (TableSize - 1);;
         position = (position + 1) & (TableSize - 1)) {
      std::uint32_t entry = Table[position];
      if (entry == 0) break;
      const NumberedName& held = Names[entry - 1];
      if (Hashes[entry - 1] == hash && held.length == length &&
          std::memcmp(held.text, name, length) == 0) {
        *id = entry - 1;
        return 1;
      }
    }
  }
  if ((2 * (static_cast<std::size_t>(NameCount) + 1) > TableSize &&
       !GrowTable()) ||
      !Reserve(reinterpret_cast<void**>(&Names), &NameCapacity, NameCount + 1u,
               sizeof(NumberedName)) ||
      !Reserve(reinterpret_cast<void**>(&Hashes), &HashCapacity, NameCount + 1u,
               sizeof(std::uint32_t)) ||
      !Reserve(reinterpret_cast<void**>(&Found), &FoundCapacity, NameCount + 1u,
               sizeof(std::uint32_t)))
    return 0;
  const char* text = StoreText(name, length);
  if (text == nullptr) return 0;
  Names[NameCount] = NumberedName{text, static_cast<std::uint32_t>(length), 0};
  Hashes[NameCount] = hash;
  Found[NameCount] = 0;
  std::size_t position = hash & (TableSize - 1);
  while (Table[position] != 0) position = (position + 1) & (TableSize - 1);
  Table[position] = NameCount + 1;
  *id = NameCount++;
  return 1;
}

// With --dos-names or search directories the list holds, for a name as
// written, the name found for it, looked up once while the settings stay.
// Without the memory to number the name found, it goes to the list by its
// text.
int AddWritten(std::uint32_t id) {
  if (Finding()) {
    if (Found[id] == 0) {
      FoundName found;
      if (!FindInclude(Names[id].text, &found)) return 0;
      std::uint32_t number;
      int result = 1;
      if (Intern(found.path, &number))
        Found[id] = number + 1;
      else
        result = AddFileSlot(found.path);
      ReleaseFoundName(&found);
      if (Found[id] == 0) return result;
    }
    id = Found[id] - 1;
  }
  return AddNumberedSlots(&id, 1, Names);
}

// The name `written` by its text, as it is found.
int AddByText(const char* written) {
  FoundName found;
  int result = FindInclude(written, &found) && AddFileSlot(found.path);
  ReleaseFoundName(&found);
  return result;
}

// Stops keeping the reading in progress and forgets what it kept so far:
// a part of a file's yields must never be replayed as the whole.
void DropRecording() {
  if (!Recording) return;
  YieldCount = RecordStart;
  Recording = 0;
}

// One include name that a reading met.
int AddInclude(const char* name) {
  std::uint32_t id;
  if (!Intern(name, &id)) {
    DropRecording();
    return AddByText(name);
  }
  if (Recording) {
    if (YieldCount < YIELD_LIMIT &&
        Reserve(reinterpret_cast<void**>(&Yields), &YieldCapacity,
                YieldCount + 1, sizeof(std::uint32_t)))
      Yields[YieldCount++] = id;
    else
      DropRecording();
  }
  return AddWritten(id);
}

// Reads `path` with `matcher` and adds the name of every include line. With
// `nested` zero a file that cannot be opened fails; otherwise it is a
// warning.
ReadResult ReadFile(const char* path, int nested, Matcher matcher) {
  TextFile file;
  if (!OpenTextFile(&file, path)) {
    if (nested) {
      WarnCantOpen(path);
      return NoteMissingFile(path) ? READ_GONE : READ_FAILED;
    }
    ReportCantOpen(path);
    return READ_FAILED;
  }
  ReadResult result = READ_DONE;
  for (;;) {
    char* line;
    LineResult read = ReadLine(&file, &line);
    if (read == LINE_END) break;
    if (read != LINE_OK) {
      result = READ_FAILED;
      break;
    }
    const char* name = MatchInclude(matcher, line);
    if (name != nullptr && !AddInclude(name)) {
      result = READ_FAILED;
      break;
    }
  }
  CloseTextFile(&file);
  return result;
}

// Replay's way with --dos-names or search directories, where a yield is
// listed as the name found for it: the yields are handed on through the names
// found, a piece at a time, and one that was not looked up yet goes the slow
// way.
int ReplayFound(Kept kept) {
  const std::uint32_t* const yields = Yields + kept.first;
  const std::size_t PIECE = 256;
  std::uint32_t found[PIECE];
  std::size_t i = 0;
  while (i < kept.count) {
    std::size_t mapped = 0;
    for (; i < kept.count && mapped < PIECE && Found[yields[i]] != 0; i++)
      found[mapped++] = Found[yields[i]] - 1;
    if (!AddNumberedSlots(found, mapped, Names)) return 0;
    if (mapped < PIECE && i < kept.count && !AddWritten(yields[i++])) return 0;
  }
  return 1;
}

// Lists again the names that the kept reading `kept` yielded, in one call
// to the list. Many files include nothing: for them there is nothing to do.
inline int Replay(Kept kept) {
  if (kept.count == 0) return 1;
  if (Finding()) return ReplayFound(kept);
  return AddNumberedSlots(Yields + kept.first, kept.count, Names);
}

// The scan of `path`, known as `id`: replayed if it was kept, else read and
// kept. Only a reading that reached the end, or a file that could not be
// opened, is kept; a failed reading is read again wherever it is met.
int Scan(std::uint32_t id, const char* path, int nested, Matcher matcher) {
  const int way = Reading(matcher);
  const Kept kept = KeptReading(way, id);
  if (kept.count == NOT_OPENED) {
    if (!nested) {
      ReportCantOpen(path);
      return 0;
    }
    WarnCantOpen(path);
    return NoteMissingFile(path);
  }
  if (kept.count != NOT_READ) return Replay(kept);
  Recording = 1;
  RecordStart = YieldCount;
  ReadResult result = ReadFile(path, nested, matcher);
  if (!Recording) return result != READ_FAILED;  // dropped meanwhile
  Recording = 0;
  if (result == READ_FAILED || !CoverReading(way, id)) {
    YieldCount = RecordStart;
    return result != READ_FAILED;
  }
  Kept& read = Readings[way][id];
  if (result == READ_DONE) {
    read.first = static_cast<std::uint32_t>(RecordStart);
    read.count = static_cast<std::uint32_t>(YieldCount - RecordStart);
  } else {
    YieldCount = RecordStart;
    read.count = NOT_OPENED;
  }
  return result != READ_FAILED;
}

// The file named `written`, opened as --dos-names finds it; it is not
// searched for.
int ScanNamed(const char* written, int nested, Matcher matcher) {
  KeepFoundNames();
  FoundName found;
  if (!FindName(written, &found)) return 0;
  std::uint32_t id;
  int result = Intern(found.path, &id)
                   ? Scan(id, found.path, nested, matcher)
                   : ReadFile(found.path, nested, matcher) != READ_FAILED;
  ReleaseFoundName(&found);
  return result;
}

}  // namespace

int ScanSourceFile(const char* path, Matcher matcher) {
  return ScanNamed(path, 0, matcher);
}

int ScanListedFile(std::uint16_t slot, Matcher matcher) {
  std::uint32_t id = SlotNumbers[slot];
  if (id == NO_NUMBER)
    return ReadFile(FileSlot[slot], 1, matcher) != READ_FAILED;
  return Scan(id, FileSlot[slot], 1, matcher);
}

int ScanListedFiles(Matcher matcher) {
  // The list grows behind the slot while the walk runs, and its array may
  // move, so both are read afresh at every step. A name itself stays put
  // while its file is read.
  const int way = Reading(matcher);
  for (std::uint16_t slot = 0; slot < SlotCount; slot++) {
    // Most listed files were read before: their readings are replayed.
    const Kept kept = KeptReading(way, SlotNumbers[slot]);
    if (!(kept.count < NOT_OPENED ? Replay(kept)
                                  : ScanListedFile(slot, matcher)))
      return 0;
  }
  return 1;
}

int ScanIncludedFile(const char* path, Matcher matcher) {
  return ScanNamed(path, 1, matcher);
}

void ReleaseFileScans() {
  MemoRelease(Names);
  MemoRelease(Hashes);
  MemoRelease(Found);
  for (int way = 0; way < READINGS; way++) {
    MemoRelease(Readings[way]);
    Readings[way] = nullptr;
    KeptCount[way] = 0;
    KeptCapacity[way] = 0;
  }
  for (std::size_t i = 0; i < ChunkCount; i++) MemoRelease(Chunks[i]);
  MemoRelease(Chunks);
  MemoRelease(Table);
  MemoRelease(Yields);
  Names = nullptr;
  Hashes = nullptr;
  Found = nullptr;
  Chunks = nullptr;
  Table = nullptr;
  Yields = nullptr;
  NameCount = 0;
  NameCapacity = HashCapacity = FoundCapacity = 0;
  ChunkCount = ChunkCapacity = 0;
  ChunkUsed = ChunkSize = 0;
  TableSize = 0;
  YieldCount = YieldCapacity = 0;
  Recording = 0;
  FoundFor = {0, 0};
}
