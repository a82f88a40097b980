#include "file_slots.h"

#include <cstring>

#include "messages.h"
#include "platform.h"

std::uint16_t SlotsAllocated = 0;
std::uint16_t SlotCount = 0;
char** FileSlot = nullptr;

namespace {

// The index beside the array, so that the duplicate check of an add costs
// the same however many names are held: an open-addressing table of slot
// numbers (slot + 1, 0 for free), at most half full, and for each slot the
// table position that holds it, so that clearing costs one step a name. The
// names never move, so the index only has to follow adds and clears. It is
// made once with the list, at its largest size, and never grows.
const std::size_t INDEX_SIZE = 32768;  // a power of two, >= 2 * SLOT_LIMIT

struct SlotIndex {
  std::uint16_t table[INDEX_SIZE];
  std::uint16_t home[SLOT_LIMIT];
};

SlotIndex* Index = nullptr;

std::size_t HashName(const char* name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p; p++)
    hash = (hash ^ *p) * 16777619u;
  return hash ^ (hash >> 15);
}

// The table position of `name` if it is held, or else the free position
// where it would go.
std::size_t FindPosition(const char* name) {
  std::size_t position = HashName(name) & (INDEX_SIZE - 1);
  for (;;) {
    std::uint16_t entry = Index->table[position];
    if (entry == 0 || std::strcmp(FileSlot[entry - 1], name) == 0)
      return position;
    position = (position + 1) & (INDEX_SIZE - 1);
  }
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
    ReportError("Out of memory\n");
    return 0;
  }
  std::memset(Index->table, 0, sizeof Index->table);
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++) FileSlot[i] = nullptr;
  SlotCount = 0;
  SlotsAllocated = SLOT_CHUNK;
  return 1;
}

void ClearFileSlots() {
  if (FileSlot == nullptr) return;
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    if (FileSlot[i] != nullptr) {
      PlatformRelease(FileSlot[i]);
      FileSlot[i] = nullptr;
    }
    Index->table[Index->home[i]] = 0;
  }
  SlotCount = 0;
}

void FreeFileSlots() {
  if (FileSlot == nullptr) return;
  ClearFileSlots();
  PlatformRelease(FileSlot);
  FileSlot = nullptr;
  PlatformRelease(Index);
  Index = nullptr;
}

int AddFileSlot(const char* name) {
  // The message quotes the expression as written here, spacing included.
  // clang-format off
  ASSERT(FileSlot != (char **)NULL);
  // clang-format on
  std::size_t position = FindPosition(name);
  if (Index->table[position] != 0) return 1;
  if (SlotCount >= SlotsAllocated) {
    char** grown = nullptr;
    if (SlotsAllocated < SLOT_LIMIT) {
      grown = static_cast<char**>(PlatformResize(
          FileSlot, (SlotsAllocated + SLOT_CHUNK) * sizeof(char*)));
    }
    if (grown == nullptr) {
      ReportError("Out of memory\n");
      return 0;
    }
    FileSlot = grown;
    for (std::uint16_t i = 0; i < SLOT_CHUNK; i++)
      FileSlot[SlotsAllocated + i] = nullptr;
    SlotsAllocated = static_cast<std::uint16_t>(SlotsAllocated + SLOT_CHUNK);
  }
  std::size_t size = std::strlen(name) + 1;
  FileSlot[SlotCount] = static_cast<char*>(PlatformAllocate(size));
  if (FileSlot[SlotCount] == nullptr) {
    ReportError("Out of memory\n");
    return 0;
  }
  std::memcpy(FileSlot[SlotCount], name, size);
  Index->table[position] = static_cast<std::uint16_t>(SlotCount + 1);
  Index->home[SlotCount] = static_cast<std::uint16_t>(position);
  SlotCount++;
  return 1;
}
