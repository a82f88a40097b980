#include "walk/file_slots.h"

#include <cstring>

#include "base/heap_arrays.h"
#include "base/messages.h"
#include "host/platform.h"

namespace {

// Beside the array, for every slot: the number its name was added with and
// its length. Made once with the list, at its largest size, and never moved.
struct SlotFacts {
  std::uint32_t number[SLOT_LIMIT];  // or NO_NUMBER
  std::uint32_t length[SLOT_LIMIT];
};

// The list, as FileSlots() leaves it when it does not exist.
struct FileSlots {
  char** slots = nullptr;
  std::uint16_t count = 0;
  std::uint16_t allocated = 0;
  SlotFacts* facts = nullptr;
  // facts->number and facts->length, or null with facts.
  const std::uint32_t* numbers = nullptr;
  const std::uint32_t* lengths = nullptr;
  // How many names are held by their texts: while none is, a numbered name
  // is checked by its number alone.
  std::uint16_t unnumbered = 0;
  // The list's round: a new one begins whenever the list is emptied
  // (created or cleared), and a numbered name is held when its mark is the
  // round's. Never 0, and never the same twice in a run.
  std::uint64_t round = 1;
};

FileSlots State;

int HeldAsText(const char* name) {
  for (std::uint16_t i = 0; i < State.count; i++)
    if (std::strcmp(State.slots[i], name) == 0) return 1;
  return 0;
}

// Grows the array if it is full. Returns 0 after the message when it cannot.
int MakeRoom() {
  if (State.count < State.allocated) return 1;
  char** grown = nullptr;
  if (State.allocated < SLOT_LIMIT) {
    grown = static_cast<char**>(PlatformResize(
        State.slots, (State.allocated + SLOT_CHUNK) * sizeof(char*)));
  }
  if (grown == nullptr) {
    Report(MSG_OUT_OF_MEMORY);
    return 0;
  }
  State.slots = grown;
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++)
    State.slots[State.allocated + i] = nullptr;
  State.allocated = static_cast<std::uint16_t>(State.allocated + SLOT_CHUNK);
  return 1;
}

// Appends `name` as it stands: a copy that the list owns when `number` is
// NO_NUMBER, else the caller's own text. The array has room.
void Append(const char* name, std::size_t length, std::uint32_t number) {
  // The list never changes a name; the entries are not const only because
  // the copies are the list's own to free.
  State.slots[State.count] = const_cast<char*>(name);
  State.facts->number[State.count] = number;
  State.facts->length[State.count] = static_cast<std::uint32_t>(length);
  if (number == NO_NUMBER) State.unnumbered++;
  State.count++;
}

// Adds names[number], checking it against the names held by their texts.
int AddNumbered(std::uint32_t number, NumberedName* names) {
  NumberedName& name = names[number];
  if (name.listed == State.round) return 1;
  if (State.unnumbered == 0 || !HeldAsText(name.text)) {
    if (!MakeRoom()) return 0;
    Append(name.text, name.length, number);
  }
  name.listed = State.round;
  return 1;
}

// Adds the names numbered numbers[0] to numbers[count - 1], which fit in the
// array, while every name held has a number, after the `held` names held;
// returns how many are held then. Most of them are held already, and
// whether one is follows no pattern: each is written to the entry after
// the last name held, and taken when it was not held, with no jump on it.
inline std::size_t AddRun(const std::uint32_t* numbers, std::size_t count,
                          NumberedName* names, std::size_t held) {
  const std::uint64_t round = State.round;
  char** const slots = State.slots;
  SlotFacts* const facts = State.facts;
  for (std::size_t i = 0; i < count; i++) {
    const std::uint32_t number = numbers[i];
    NumberedName& name = names[number];
    const std::size_t fresh = name.listed != round;
    name.listed = round;
    slots[held] = const_cast<char*>(name.text);
    facts->number[held] = number;
    facts->length[held] = name.length;
    held += fresh;
  }
  return held;
}

// Ends adds within the room with `held` names held: the entry after the
// last one taken is null again.
void EndAdds(std::size_t held) {
  State.count = static_cast<std::uint16_t>(held);
  if (held < State.allocated) State.slots[held] = nullptr;
}

void AddWithinRoom(const std::uint32_t* numbers, std::size_t count,
                   NumberedName* names) {
  EndAdds(AddRun(numbers, count, names, State.count));
}

// AddNumberedSlots where the array may have to grow or a name held by its
// text be checked: the names that fit in the free entries at once, then
// the next one on its own, and so on. Kept out of AddNumberedSlots, whose
// common case then needs no registers saved.
[[gnu::noinline]] int AddBeyondRoom(const std::uint32_t* numbers,
                                    std::size_t count, NumberedName* names) {
  std::size_t done = 0;
  while (done < count) {
    if (State.unnumbered == 0) {
      std::size_t room = State.allocated - State.count;
      std::size_t fitting = count - done < room ? count - done : room;
      AddWithinRoom(numbers + done, fitting, names);
      done += fitting;
      if (done == count) break;
    }
    if (!AddNumbered(numbers[done], names)) return 0;
    done++;
  }
  return 1;
}

void CheckListExists() {
  // The message quotes the expression as written here, spacing included.
  // clang-format off
  ASSERT(FileSlot != (char **)NULL);
  // clang-format on
}

}  // namespace

char** const& FileSlot = State.slots;
const std::uint16_t& SlotCount = State.count;
const std::uint16_t& SlotsAllocated = State.allocated;
const std::uint32_t* const& SlotNumbers = State.numbers;
const std::uint32_t* const& SlotLengths = State.lengths;

int InitFileSlots() {
  State.slots =
      static_cast<char**>(PlatformAllocate(SLOT_CHUNK * sizeof(char*)));
  if (State.slots != nullptr) {
    State.facts = static_cast<SlotFacts*>(PlatformAllocate(sizeof(SlotFacts)));
    if (State.facts == nullptr) {
      PlatformRelease(State.slots);
      State.slots = nullptr;
    }
  }
  if (State.slots == nullptr) {
    Report(MSG_OUT_OF_MEMORY);
    return 0;
  }
  State.numbers = State.facts->number;
  State.lengths = State.facts->length;
  for (std::uint16_t i = 0; i < SLOT_CHUNK; i++) State.slots[i] = nullptr;
  State.count = 0;
  State.allocated = SLOT_CHUNK;
  State.unnumbered = 0;
  State.round++;
  return 1;
}

void ClearFileSlots() {
  if (State.slots == nullptr) return;
  for (std::uint16_t i = 0; i < State.count && State.unnumbered > 0; i++) {
    if (State.facts->number[i] == NO_NUMBER) {
      PlatformRelease(State.slots[i]);
      State.unnumbered--;
    }
  }
  std::memset(State.slots, 0, State.count * sizeof(char*));
  State.count = 0;
  State.unnumbered = 0;
  State.round++;
}

void FreeFileSlots() {
  if (State.slots == nullptr) return;
  ClearFileSlots();
  PlatformRelease(State.slots);
  PlatformRelease(State.facts);
  // As at the start, but for the round, which never repeats.
  const std::uint64_t round = State.round;
  State = FileSlots();
  State.round = round;
}

int AddFileSlot(const char* name) {
  CheckListExists();
  if (HeldAsText(name)) return 1;
  if (!MakeRoom()) return 0;
  std::size_t length = std::strlen(name);
  char* copy = CopyText(name, length);
  if (copy == nullptr) return 0;
  Append(copy, length, NO_NUMBER);
  return 1;
}

int AddNumberedSlots(const std::uint32_t* numbers, std::size_t count,
                     NumberedName* names) {
  CheckListExists();
  // Each name takes one entry at most: as many as there are free entries go
  // in at once, while every name held has a number.
  if (State.unnumbered == 0 &&
      count <= std::size_t{State.allocated} - State.count) {
    AddWithinRoom(numbers, count, names);
    return 1;
  }
  return AddBeyondRoom(numbers, count, names);
}

int AddNumberedRuns(const NumberedRun* runs, std::size_t count,
                    NumberedName* names) {
  CheckListExists();
  std::size_t i = 0;
  while (i < count) {
    // The runs that fit in the free entries go in one after the other; the
    // next one, which may need the array to grow, goes the general way.
    if (State.unnumbered == 0) {
      const std::size_t allocated = State.allocated;
      std::size_t held = State.count;
      for (; i < count && runs[i].count <= allocated - held; i++)
        held = AddRun(runs[i].numbers, runs[i].count, names, held);
      EndAdds(held);
      if (i == count) break;
    }
    if (!AddBeyondRoom(runs[i].numbers, runs[i].count, names)) return 0;
    i++;
  }
  return 1;
}
