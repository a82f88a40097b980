#include "file_slots.h"

#include <cstring>

#include "messages.h"
#include "platform.h"

std::uint16_t SlotsAllocated = 0;
std::uint16_t SlotCount = 0;
char** FileSlot = nullptr;

int InitFileSlots() {
  FileSlot = static_cast<char**>(PlatformAllocate(SLOT_CHUNK * sizeof(char*)));
  if (FileSlot == nullptr) {
    ReportError("Out of memory\n");
    return 0;
  }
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
  }
  SlotCount = 0;
}

void FreeFileSlots() {
  if (FileSlot == nullptr) return;
  ClearFileSlots();
  PlatformRelease(FileSlot);
  FileSlot = nullptr;
}

int AddFileSlot(const char* name) {
  // The message quotes the expression as written here, spacing included.
  // clang-format off
  ASSERT(FileSlot != (char **)NULL);
  // clang-format on
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    if (std::strcmp(FileSlot[i], name) == 0) return 1;
  }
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
  SlotCount++;
  return 1;
}
