/*
 * Backs the rule jobs' heap with the C library's realloc and free.
 */
#include "walk/job_heap.h"

#include <cstdlib>

namespace {

void* Resize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void Release(void* block) { std::free(block); }

}  // namespace

const Heap JOB_HEAP = {Resize, Release};
