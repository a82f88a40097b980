// A text arena: copies of texts, each ended by a NUL, in chunks that never
// move, on the heap its owner names. The one store of texts behind the
// memo's names, the names the rules after the sources' own collect and the
// names read ahead.
//
// The contract:
// 1. A copy stays where it was made, unchanged, until the owner empties or
//    releases the arena: the owner may keep pointers to it.
// 2. Each chunk holds `chunkBytes` bytes; a text of that many bytes or more
//    (its NUL counted) gets a chunk of its own, of just its size. A copy
//    that does not fit in the rest of the last chunk begins a new one; the
//    rest is not used again.
// 3. Every block comes from the arena's heap and goes back to it on
//    EmptyArena or ReleaseArena; a copy that finds no memory leaves the
//    arena as it was but for a grown array of chunks.
#ifndef INCSIFT_ARENA_H
#define INCSIFT_ARENA_H

#include <cstddef>

#include "base/heap_arrays.h"

struct TextArena {
  const Heap* heap;
  std::size_t chunkBytes;
  char** chunks;
  std::size_t chunkCount, chunkCapacity;
  std::size_t used, size;  // of the last chunk
};

// An arena without chunks, whose chunks of `chunkBytes` will come from
// `heap`.
constexpr TextArena NewArena(const Heap* heap, std::size_t chunkBytes) {
  return TextArena{heap, chunkBytes, nullptr, 0, 0, 0, 0};
}

// Copies the `length` bytes at `text` and a NUL into the arena. Returns the
// copy, or null when the memory is not there.
char* ArenaCopy(TextArena* arena, const char* text, std::size_t length);

// Releases every chunk, and so every copy; keeps the array of chunks for the
// copies to come.
void EmptyArena(TextArena* arena);

// Releases every block of the arena: it is as NewArena made it.
void ReleaseArena(TextArena* arena);

#endif
