#include "walk/job_heap.h"

#include <cstdlib>

void* JobResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void JobRelease(void* block) { std::free(block); }
