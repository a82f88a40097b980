#include "file_slots.h"

#include <cstring>

#include "messages.h"
#include "platform.h"

std::uint16_t SlotsAllocated = 0;
std::uint16_t SlotCount = 0;
char** FileSlot = nullptr;
const std::uint32_t* SlotNumbers = nullptr;
const std::uint32_t* SlotLengths = nullptr;

namespace {

// The index beside the array, for names that come with a number: an
// open-addressing table of slot numbers (slot + 1, 0 for free), at most half
// full, and for each slot its number and the table position that holds it,
// so that clearing costs one step a name. It is made once with the list, at
// its largest size, and never grows.
const std::size_t INDEX_SIZE = 32768;  // a power of two, >= 2 * SLOT_LIMIT
const int INDEX_BITS = 15;
const std::uint16_t NOT_INDEXED = 0xFFFF;

struct SlotIndex {
  std::uint16_t table[INDEX_SIZE];
  std::uint16_t home[SLOT_LIMIT];    // or NOT_INDEXED
  std::uint32_t number[SLOT_LIMIT];  // or NO_NUMBER
  std::uint32_t length[SLOT_LIMIT];
};

SlotIndex* Index = nullptr;

// Names held that came without a number; while there are any, numbered
// names are checked against the texts as well.
std::uint16_t Unnumbered = 0;

std::size_t HomePosition(std::uint32_t number) {
  return static_cast<std::uint32_t>(number * 2654435761u) >> (32 - INDEX_BITS);
}

int HeldAsText(const char* name) {
  for (std::uint16_t i = 0; i < SlotCount; i++)
    if (std::strcmp(FileSlot[i], name) == 0) return 1;
  return 0;
}

// Grows the array if it is full. Returns 0 after the message when it cannot.
int MakeRoom() {
  if (SlotCount < SlotsAllocated) return 1;
  char** grown = nullptr;
  if (SlotsAllocated < SLOT_LIMIT) {
    grown = static_cast<char**>(PlatformResize(
        FileSlot, (SlotsAllocated + SLOT_CHUNK) * sizeof(char*)));
  }
  if (grown == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  FileSlot = grown;
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++)
    FileSlot[SlotsAllocated + i] = nullptr;
  SlotsAllocated = static_cast<std::uint16_t>(SlotsAllocated + SLOT_CHUNK);
  return 1;
}

// Appends `name` as it stands: a copy that the list owns when `number` is
// NO_NUMBER, else the caller's own text. The array has room.
void Append(char* name, std::size_t length, std::uint32_t number,
            std::uint16_t home) {
  FileSlot[SlotCount] = name;
  Index->number[SlotCount] = number;
  Index->length[SlotCount] = static_cast<std::uint32_t>(length);
  Index->home[SlotCount] = home;
  if (home != NOT_INDEXED)
    Index->table[home] = static_cast<std::uint16_t>(SlotCount + 1);
  if (number == NO_NUMBER) Unnumbered++;
  SlotCount++;
}

void CheckListExists() {
  // The message quotes the expression as written here, spacing included.
  // clang-format off
  ASSERT(FileSlot != (char **)NULL);
  // clang-format on
}

}  // namespace

int InitFileSlots() {
  FileSlot = static_cast<char**>(PlatformAllocate(SLOT_CHUNK * sizeof(char*)));
  if (FileSlot != nullptr) {
    Index = static_cast<SlotIndex*>(PlatformAllocate(sizeof(SlotIndex)));
    if (Index == nullptr) {
      PlatformRelease(FileSlot);
      FileSlot = nullptr;
    }
  }
  if (FileSlot == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  std::memset(Index->table, 0, sizeof Index->table);
  SlotNumbers = Index->number;
  SlotLengths = Index->length;
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++) FileSlot[i] = nullptr;
  SlotCount = 0;
  SlotsAllocated = SLOT_CHUNK;
  Unnumbered = 0;
  return 1;
}

void ClearFileSlots() {
  if (FileSlot == nullptr) return;
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    if (Index->number[i] == NO_NUMBER) PlatformRelease(FileSlot[i]);
    FileSlot[i] = nullptr;
    if (Index->home[i] != NOT_INDEXED) Index->table[Index->home[i]] = 0;
  }
  SlotCount = 0;
  Unnumbered = 0;
}

void FreeFileSlots() {
  if (FileSlot == nullptr) return;
  ClearFileSlots();
  PlatformRelease(FileSlot);
  FileSlot = nullptr;
  PlatformRelease(Index);
  Index = nullptr;
  SlotNumbers = nullptr;
  SlotLengths = nullptr;
}

int AddFileSlot(const char* name) {
  CheckListExists();
  if (HeldAsText(name)) return 1;
  if (!MakeRoom()) return 0;
  std::size_t length = std::strlen(name);
  char* copy = static_cast<char*>(PlatformAllocate(length + 1));
  if (copy == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  std::memcpy(copy, name, length + 1);
  Append(copy, length, NO_NUMBER, NOT_INDEXED);
  return 1;
}

int AddNumberedSlot(const char* name, std::size_t length,
                    std::uint32_t number) {
  CheckListExists();
  std::size_t position = HomePosition(number);
  for (;;) {
    std::uint16_t entry = Index->table[position];
    if (entry == 0) break;
    if (Index->number[entry - 1] == number) return 1;
    position = (position + 1) & (INDEX_SIZE - 1);
  }
  if (Unnumbered > 0 && HeldAsText(name)) return 1;
  if (!MakeRoom()) return 0;
  // The list never changes a name; the entries are not const only because
  // the copies are the list's own to free.
  Append(const_cast<char*>(name), length, number,
         static_cast<std::uint16_t>(position));
  return 1;
}
