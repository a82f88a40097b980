/*
 * Arrays grow by doubling on whichever heap the caller passes, while text copies come straight
 * from the platform's allocator.
 */
#include "base/heap_arrays.h"

#include <cstring>

#include "base/messages.h"
#include "host/platform.h"

namespace {

void* ProgramResize(void* block, std::size_t size) {
  return block == nullptr ? PlatformAllocate(size)
                          : PlatformResize(block, size);
}

}  // namespace

const Heap PROGRAM_HEAP = {ProgramResize, PlatformRelease};

int GrowArray(const Heap& heap, void** block, std::size_t* capacity,
              std::size_t count, std::size_t size, std::size_t first) {
  // For a count of 50, capacity 16 doubles to 32, then 64; starting from 0 the doubling would
  // never end.
  std::size_t grown = *capacity < first ? first : *capacity;
  while (grown < count) grown *= 2;
  // Kept apart in `moved`, so that a failure does not lose the old block.
  void* moved = heap.resize(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

char* CopyText(const char* text, std::size_t length) {
  char* copy = static_cast<char*>(PlatformAllocate(length + 1));
  if (copy == nullptr) {
    Report(MSG_OUT_OF_MEMORY);
    return nullptr;
  }
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}
