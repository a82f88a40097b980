// An open-addressing table of numbers, each held under a 32-bit hash at the
// first free place from its hash's home on: the one table behind the name
// tables (name_table.h) and the directory listings. Its memory is its
// owner's, who allocates the places from its own heap.
#ifndef INCSIFT_HASH_TABLE_H
#define INCSIFT_HASH_TABLE_H

#include <cstddef>
#include <cstdint>

struct TablePlace {
  std::uint32_t held;  // the number + 1, or 0 where the place is free
  std::uint32_t hash;
};

struct HashTable {
  TablePlace* places;
  std::size_t size;   // a power of two, or 0 while there are no places
  std::size_t count;  // numbers held: always less than half of size
};

// Stands for "no number found".
const std::uint32_t TABLE_NONE = 0xFFFFFFFFu;

// The size the table must have before it takes one number more: its own
// size, or twice that when it would be half full (`first` for a table
// without places).
inline std::size_t TableSizeForOneMore(const HashTable& table,
                                       std::size_t first) {
  if (2 * (table.count + 1) <= table.size) return table.size;
  return table.size == 0 ? first : 2 * table.size;
}

// Moves every number into `places`, `size` of them (a power of two, at least
// TableSizeForOneMore), and makes them the table's. Returns the old places
// for the owner to release, null for none.
TablePlace* MoveTable(HashTable* table, TablePlace* places, std::size_t size);

// Holds `number` under `hash`. The table's size is TableSizeForOneMore.
void TablePut(HashTable* table, std::uint32_t hash, std::uint32_t number);

// A search of the numbers held under one hash, one by one.
struct TableSearch {
  std::size_t at;
  std::uint32_t hash;
};

inline TableSearch BeginSearch(const HashTable& table, std::uint32_t hash) {
  return TableSearch{table.size == 0 ? 0 : hash & (table.size - 1), hash};
}

// The next number held under the search's hash, or TABLE_NONE when there is
// none more. Numbers of other hashes on the way are passed over; the owner
// tells apart what the hash does not.
inline std::uint32_t NextFound(const HashTable& table, TableSearch* search) {
  if (table.size == 0) return TABLE_NONE;
  for (;;) {
    const TablePlace place = table.places[search->at];
    if (place.held == 0) return TABLE_NONE;
    search->at = (search->at + 1) & (table.size - 1);
    if (place.hash == search->hash) return place.held - 1;
  }
}

#endif
