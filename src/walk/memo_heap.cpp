/*
 * Passes the memo's resizes and releases to the C library.
 */
#include "walk/memo_heap.h"

#include <cstdlib>

void* MemoResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void MemoRelease(void* block) { std::free(block); }
