// A table of names: each distinct name once, numbered from 0 in the order
// added, its text copied into a text arena and found by its hash in a hash
// table, all on the heap its owner names. The one table behind the memo's
// numbered names, the names the rules after the sources' own collect and
// the names read ahead; NameHash is the one hash of their names.
//
// The contract:
// 1. A name's number never changes, and its text (zero-terminated) stays
//    where it is, until the owner empties or releases the table.
// 2. texts[n] and lengths[n] are the name numbered n, for n below count;
//    the arrays move when a name is added, the texts do not.
// 3. Names are equal when their bytes are: no folding of case, no
//    separators told apart.
// 4. An add that finds no memory adds nothing: count, the numbers and the
//    texts are as they were.
// 5. Every block comes from the table's heap and goes back to it on
//    ReleaseNameTable; EmptyNameTable gives back only the texts.
#ifndef INCSIFT_NAME_TABLE_H
#define INCSIFT_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/arena.h"
#include "base/hash_table.h"
#include "base/heap_arrays.h"

struct NameTable {
  const Heap* heap;
  std::size_t firstPlaces;  // the places the hash table begins with
  HashTable table;          // each name's number under its hash
  TextArena arena;
  char** texts;
  std::uint32_t* lengths;
  std::uint32_t count;
  std::size_t textCapacity, lengthCapacity;
};

// A table without names, which will begin with `firstPlaces` places (a
// power of two) and copy the texts into chunks of `chunkBytes`, on `heap`.
constexpr NameTable NewNameTable(const Heap* heap, std::size_t firstPlaces,
                                 std::size_t chunkBytes) {
  return NameTable{heap,
                   firstPlaces,
                   HashTable{nullptr, 0, 0},
                   NewArena(heap, chunkBytes),
                   nullptr,
                   nullptr,
                   0,
                   0,
                   0};
}

// The hash of the `length` bytes at `name`: mixed eight bytes at a time,
// the last eight (or fewer) overlapping the ones before.
inline std::uint32_t NameHash(const char* name, std::size_t length) {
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

// Stands for "no such name".
const std::uint32_t NO_NAME = TABLE_NONE;

// The number of the `length` bytes at `name`, whose NameHash is `hash`, or
// NO_NAME.
inline std::uint32_t LookUpName(const NameTable& names, const char* name,
                                std::size_t length, std::uint32_t hash) {
  TableSearch search = BeginSearch(names.table, hash);
  for (std::uint32_t held;
       (held = NextFound(names.table, &search)) != TABLE_NONE;)
    if (names.lengths[held] == length &&
        std::memcmp(names.texts[held], name, length) == 0)
      return held;
  return NO_NAME;
}

// Adds the `length` bytes at `name`, whose NameHash is `hash` and which the
// table does not hold, with the number `count`, which it stores in
// `number`. Returns 0 when the memory is not there, with nothing added.
int AddName(NameTable* names, const char* name, std::size_t length,
            std::uint32_t hash, std::uint32_t* number);

// Forgets every name and gives back their texts; keeps the arrays and the
// hash table's places for the names to come.
void EmptyNameTable(NameTable* names);

// Forgets every name and gives back every block: the table is as
// NewNameTable made it.
void ReleaseNameTable(NameTable* names);

#endif
