#include "base/heap_arrays.h"

#include "host/platform.h"

int ReserveArray(void** block, std::size_t* capacity, std::size_t count,
                 std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 16 ? 16 : *capacity;
  while (grown < count) grown *= 2;
  void* moved = *block == nullptr ? PlatformAllocate(grown * size)
                                  : PlatformResize(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}
