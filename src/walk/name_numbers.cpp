#include "walk/name_numbers.h"

#include <cstring>

#include "base/hash_table.h"
#include "walk/memo_heap.h"

NumberedName* NumberedNames = nullptr;
std::uint32_t* FoundNumbers = nullptr;

namespace {

// The texts of the names are kept in chunks that never move, since the list
// keeps pointers into them: each chunk is filled and a new one begun.
const std::size_t TEXT_CHUNK = 64 * 1024;

// The places the table begins with.
const std::size_t FIRST_TABLE_SIZE = 1024;

struct NameState {
  std::uint32_t count;  // names numbered: 0 to count - 1
  std::size_t capacity, foundCapacity;
  HashTable table;
  char** chunks;
  std::size_t chunkCount, chunkCapacity;
  std::size_t chunkUsed, chunkSize;  // of the last chunk
};

NameState State = {};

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

// Gives the table room for one name more. Returns 0 when memory is out.
int TableRoom() {
  const std::size_t size = TableSizeForOneMore(State.table, FIRST_TABLE_SIZE);
  if (size == State.table.size) return 1;
  void* places = MemoResize(nullptr, size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  MemoRelease(MoveTable(&State.table, static_cast<TablePlace*>(places), size));
  return 1;
}

// Stores the `length` bytes of `name` and a NUL in the text chunks. Returns
// where, or null when memory is out.
const char* StoreText(const char* name, std::size_t length) {
  if (State.chunkSize - State.chunkUsed < length + 1) {
    std::size_t size = length + 1 > TEXT_CHUNK ? length + 1 : TEXT_CHUNK;
    if (!MemoReserve(reinterpret_cast<void**>(&State.chunks),
                     &State.chunkCapacity, State.chunkCount + 1, sizeof(char*)))
      return nullptr;
    char* chunk = static_cast<char*>(MemoResize(nullptr, size));
    if (chunk == nullptr) return nullptr;
    State.chunks[State.chunkCount++] = chunk;
    State.chunkUsed = 0;
    State.chunkSize = size;
  }
  char* text = State.chunks[State.chunkCount - 1] + State.chunkUsed;
  std::memcpy(text, name, length);
  text[length] = '\0';
  State.chunkUsed += length + 1;
  return text;
}

}  // namespace

int NumberName(const char* name, std::uint32_t* number) {
  const std::size_t length = std::strlen(name);
  const std::uint32_t hash = Hash(name, length);
  TableSearch search = BeginSearch(State.table, hash);
  for (std::uint32_t held;
       (held = NextFound(State.table, &search)) != TABLE_NONE;) {
    const NumberedName& known = NumberedNames[held];
    if (known.length == length && std::memcmp(known.text, name, length) == 0) {
      *number = held;
      return 1;
    }
  }
  const std::size_t count = State.count;
  if (!TableRoom() ||
      !MemoReserve(reinterpret_cast<void**>(&NumberedNames), &State.capacity,
                   count + 1, sizeof(NumberedName)) ||
      !MemoReserve(reinterpret_cast<void**>(&FoundNumbers),
                   &State.foundCapacity, count + 1, sizeof(std::uint32_t)))
    return 0;
  const char* text = StoreText(name, length);
  if (text == nullptr) return 0;
  NumberedNames[count] =
      NumberedName{text, static_cast<std::uint32_t>(length), 0};
  FoundNumbers[count] = 0;
  TablePut(&State.table, hash, State.count);
  *number = State.count++;
  return 1;
}

std::uint32_t NumberedCount() { return State.count; }

void ForgetFoundNumbers() {
  if (State.count != 0)
    std::memset(FoundNumbers, 0, State.count * sizeof *FoundNumbers);
}

void ReleaseNameNumbers() {
  for (std::size_t i = 0; i < State.chunkCount; i++)
    MemoRelease(State.chunks[i]);
  MemoRelease(State.chunks);
  MemoRelease(State.table.places);
  MemoRelease(NumberedNames);
  MemoRelease(FoundNumbers);
  NumberedNames = nullptr;
  FoundNumbers = nullptr;
  State = {};
}
