#include "file_slots.h"

#include <cstring>

#include "messages.h"
#include "platform.h"

std::uint16_t SlotsAllocated = 0;
std::uint16_t SlotCount = 0;
char** FileSlot = nullptr;
const std::uint32_t* SlotNumbers = nullptr;
const std::uint32_t* SlotLengths = nullptr;
std::uint32_t* SlotNumberStore = nullptr;
std::uint32_t* SlotLengthStore = nullptr;
std::uint16_t UnnumberedSlots = 0;
std::uint64_t SlotRound = 1;

namespace {

// Beside the array, for every slot: the number its name was added with and
// its length. Made once with the list, at its largest size, and never moved.
struct SlotFacts {
  std::uint32_t number[SLOT_LIMIT];  // or NO_NUMBER
  std::uint32_t length[SLOT_LIMIT];
};

SlotFacts* Facts = nullptr;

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
void Append(char* name, std::size_t length, std::uint32_t number) {
  FileSlot[SlotCount] = name;
  Facts->number[SlotCount] = number;
  Facts->length[SlotCount] = static_cast<std::uint32_t>(length);
  if (number == NO_NUMBER) UnnumberedSlots++;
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
    Facts = static_cast<SlotFacts*>(PlatformAllocate(sizeof(SlotFacts)));
    if (Facts == nullptr) {
      PlatformRelease(FileSlot);
      FileSlot = nullptr;
    }
  }
  if (FileSlot == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  SlotNumbers = SlotNumberStore = Facts->number;
  SlotLengths = SlotLengthStore = Facts->length;
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++) FileSlot[i] = nullptr;
  SlotCount = 0;
  SlotsAllocated = SLOT_CHUNK;
  UnnumberedSlots = 0;
  SlotRound++;
  return 1;
}

void ClearFileSlots() {
  if (FileSlot == nullptr) return;
  for (std::uint16_t i = 0; i < SlotCount && UnnumberedSlots > 0; i++) {
    if (Facts->number[i] == NO_NUMBER) {
      PlatformRelease(FileSlot[i]);
      UnnumberedSlots--;
    }
  }
  std::memset(FileSlot, 0, SlotCount * sizeof(char*));
  SlotCount = 0;
  UnnumberedSlots = 0;
  SlotRound++;
}

void FreeFileSlots() {
  if (FileSlot == nullptr) return;
  ClearFileSlots();
  PlatformRelease(FileSlot);
  FileSlot = nullptr;
  PlatformRelease(Facts);
  Facts = nullptr;
  SlotNumbers = SlotNumberStore = nullptr;
  SlotLengths = SlotLengthStore = nullptr;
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
  Append(copy, length, NO_NUMBER);
  return 1;
}

int AddNumberedSlotSlowly(const char* name, std::size_t length,
                          std::uint32_t number) {
  CheckListExists();
  if (UnnumberedSlots > 0 && HeldAsText(name)) return 1;
  if (!MakeRoom()) return 0;
  // The list never changes a name; the entries are not const only because
  // the copies are the list's own to free.
  Append(const_cast<char*>(name), length, number);
  return 1;
}
