/*
 * Numbers distinct names through a hash table, with two arrays beside it under the same numbers:
 * the list's entries and the lookup results. NumberName fills all three together, so every number
 * below the table's count is valid in each.
 */
#include "walk/name_numbers.h"

#include <cstring>

#include "base/name_table.h"
#include "walk/memo_heap.h"

namespace {

// The places the table begins with, and the size of its chunks of texts.
const std::size_t FIRST_TABLE_SIZE = 1024;
const std::size_t TEXT_CHUNK = 64 * 1024;

// Beside the table's names, by the same numbers: each name as the list takes
// it, and the number found for it.
struct NameState {
  NameTable names;
  NumberedName* numbered;
  std::uint32_t* found;
  std::size_t numberedCapacity, foundCapacity;
};

constexpr NameState NO_NAMES = {
    NewNameTable(&MEMO_HEAP, FIRST_TABLE_SIZE, TEXT_CHUNK), nullptr, nullptr, 0,
    0};

NameState State = NO_NAMES;

}  // namespace

NumberedName* NumberedNames() { return State.numbered; }

const std::uint32_t* FoundNumbers() { return State.found; }

void RecordFoundNumber(std::uint32_t number, std::uint32_t found) {
  // Kept plus 1, as 0 means not looked up: found number 0 is stored as 1.
  State.found[number] = found + 1;
}

void RecordFoundNothing(std::uint32_t number) {
  State.found[number] = FOUND_NOTHING;
}

int NumberName(const char* name, std::uint32_t* number) {
  const std::size_t length = std::strlen(name);
  const std::uint32_t hash = NameHash(name, length);
  const std::uint32_t held = LookUpName(State.names, name, length, hash);
  if (held != NO_NAME) {
    *number = held;
    return 1;
  }
  const std::size_t count = State.names.count;
  // Both arrays get their room before the name is added, so a failure never leaves a numbered name
  // without its entries.
  if (!MemoReserve(reinterpret_cast<void**>(&State.numbered),
                   &State.numberedCapacity, count + 1, sizeof(NumberedName)) ||
      !MemoReserve(reinterpret_cast<void**>(&State.found), &State.foundCapacity,
                   count + 1, sizeof(std::uint32_t)) ||
      !AddName(&State.names, name, length, hash, number))
    return 0;
  // The text is the table's, not the caller's `name`; mark 0 equals no round of the list, so the
  // name starts unlisted.
  State.numbered[*number] = NumberedName{State.names.texts[*number],
                                         static_cast<std::uint32_t>(length), 0};
  State.found[*number] = 0;
  return 1;
}

std::uint32_t NumberedCount() { return State.names.count; }

void ForgetFoundNumbers() {
  // Before the first name the array may be null, which memset must not get.
  if (State.names.count != 0)
    std::memset(State.found, 0, State.names.count * sizeof *State.found);
}

void ReleaseNameNumbers() {
  ReleaseNameTable(&State.names);
  MemoRelease(State.numbered);
  MemoRelease(State.found);
  State = NO_NAMES;
}
