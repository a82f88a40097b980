/*
 * Adds names to a table, empties it and releases it; the lookup is inline in the header. AddName
 * first secures room in the hash table, both arrays and the arena, and only then writes the entry,
 * raising count last.
 */
#include "base/name_table.h"

namespace {

// Gives the hash table room for one name more. Returns 0 when the memory is
// not there.
int TableRoom(NameTable* names) {
  const std::size_t size =
      TableSizeForOneMore(names->table, names->firstPlaces);
  if (size == names->table.size) return 1;
  void* places = names->heap->resize(nullptr, size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  // MoveTable hands back the old places, released only now, so running out of memory above leaves
  // the table as it was.
  names->heap->release(
      MoveTable(&names->table, static_cast<TablePlace*>(places), size));
  return 1;
}

}  // namespace

int AddName(NameTable* names, const char* name, std::size_t length,
            std::uint32_t hash, std::uint32_t* number) {
  const std::uint32_t count = names->count;
  char* text = nullptr;
  // A failure part way may leave the table or an array grown, but count is unchanged, so no name
  // is added.
  if (!TableRoom(names) ||
      !ReserveOn(*names->heap, reinterpret_cast<void**>(&names->texts),
                 &names->textCapacity, count + std::size_t{1}, sizeof(char*),
                 16) ||
      !ReserveOn(*names->heap, reinterpret_cast<void**>(&names->lengths),
                 &names->lengthCapacity, count + std::size_t{1},
                 sizeof(std::uint32_t), 16) ||
      (text = ArenaCopy(&names->arena, name, length)) == nullptr)
    return 0;
  names->texts[count] = text;
  names->lengths[count] = static_cast<std::uint32_t>(length);
  TablePut(&names->table, hash, count);
  names->count = count + 1;
  *number = count;
  return 1;
}

void EmptyNameTable(NameTable* names) {
  // A new table has null places, which memset must not be given.
  if (names->table.size != 0)
    std::memset(names->table.places, 0,
                names->table.size * sizeof *names->table.places);
  names->table.count = 0;
  names->count = 0;
  EmptyArena(&names->arena);
}

void ReleaseNameTable(NameTable* names) {
  // The heap, firstPlaces and chunkBytes are still read from the table after these releases, to
  // build the empty one.
  ReleaseArena(&names->arena);
  names->heap->release(names->table.places);
  names->heap->release(names->texts);
  names->heap->release(names->lengths);
  *names =
      NewNameTable(names->heap, names->firstPlaces, names->arena.chunkBytes);
}
