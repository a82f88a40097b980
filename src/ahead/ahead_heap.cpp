/*
 * Backs both calls with the C library's heap, which threads share.
 */
#include "ahead/ahead_heap.h"

#include <cstdlib>

void* AheadResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void AheadRelease(void* block) { std::free(block); }
