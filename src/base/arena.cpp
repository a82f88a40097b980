/*
 * Texts are packed one behind another into the last chunk; ArenaCopy turns to BeginChunk only when
 * a text and its NUL do not fit there.
 */
#include "base/arena.h"

#include <cstring>

namespace {

// Begins a chunk with room for `bytes`. Returns 0 when the memory is not
// there.
int BeginChunk(TextArena* arena, std::size_t bytes) {
  const std::size_t size =
      bytes > arena->chunkBytes ? bytes : arena->chunkBytes;
  if (!ReserveOn(*arena->heap, reinterpret_cast<void**>(&arena->chunks),
                 &arena->chunkCapacity, arena->chunkCount + 1, sizeof(char*),
                 16))
    return 0;
  char* chunk = static_cast<char*>(arena->heap->resize(nullptr, size));
  if (chunk == nullptr) return 0;
  arena->chunks[arena->chunkCount++] = chunk;
  arena->used = 0;
  arena->size = size;
  return 1;
}

}  // namespace

char* ArenaCopy(TextArena* arena, const char* text, std::size_t length) {
  // A fresh arena has `size` and `used` 0, so even an empty text, needing 1 byte, begins a chunk
  // before `chunkCount - 1` is used.
  if (arena->size - arena->used < length + 1 && !BeginChunk(arena, length + 1))
    return nullptr;
  char* copy = arena->chunks[arena->chunkCount - 1] + arena->used;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  arena->used += length + 1;
  return copy;
}

void EmptyArena(TextArena* arena) {
  for (std::size_t i = 0; i < arena->chunkCount; i++)
    arena->heap->release(arena->chunks[i]);
  // With `size` back at 0 the next copy must begin a chunk, and cannot write into a released one.
  arena->chunkCount = arena->used = arena->size = 0;
}

void ReleaseArena(TextArena* arena) {
  EmptyArena(arena);
  arena->heap->release(arena->chunks);
  *arena = NewArena(arena->heap, arena->chunkBytes);
}
