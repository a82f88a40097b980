/*
 * Numbers are placed by linear probing, and a move to new places puts each one in again from its
 * stored hash.
 */
#include "base/hash_table.h"

#include <cstring>

namespace {

void Place(TablePlace* places, std::size_t size, std::uint32_t hash,
           std::uint32_t number) {
  // The mask needs a power of two: with size 8, hash 13 starts at 5, and a probe past 7 wraps to
  // 0.
  std::size_t at = hash & (size - 1);
  while (places[at].held != 0) at = (at + 1) & (size - 1);
  places[at] = TablePlace{number + 1, hash};
}

}  // namespace

TablePlace* MoveTable(HashTable* table, TablePlace* places, std::size_t size) {
  std::memset(places, 0, size * sizeof(TablePlace));
  for (std::size_t i = 0; i < table->size; i++) {
    const TablePlace place = table->places[i];
    if (place.held != 0) Place(places, size, place.hash, place.held - 1);
  }
  TablePlace* old = table->places;
  table->places = places;
  table->size = size;
  return old;
}

void TablePut(HashTable* table, std::uint32_t hash, std::uint32_t number) {
  Place(table->places, table->size, hash, number);
  table->count++;
}
