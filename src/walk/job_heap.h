// The heap of the rule jobs (rule_jobs.h), apart from the list's, the
// memo's and reading ahead's: the jobs and their workers take all their
// memory from it, on every thread, so that the list's allocations fail at
// exactly the points they would fail on one thread. The jobs only save
// time: where this heap has no memory a source is not queued, or a worker
// does not start, or a job is done again by the walk, and the output is
// that of one thread. The program links job_heap.cpp; the unit tests link a
// heap that fails on request.
//
// | call       | thread                                                   |
// |------------|----------------------------------------------------------|
// | JobResize  | any; a block is resized only by the thread that owns it  |
// | JobRelease | any, also another than the one that allocated the block  |
#ifndef INCSIFT_JOB_HEAP_H
#define INCSIFT_JOB_HEAP_H

#include <cstddef>

#include "base/heap_arrays.h"

// Resizes `block` (null: allocates) to `size` bytes. Returns the block,
// which may have moved, or null with the old block as it was.
void* JobResize(void* block, std::size_t size);

// Releases `block`; null is allowed.
void JobRelease(void* block);

// The heap of the rule jobs, as they pass it on.
inline const Heap JOB_HEAP = {JobResize, JobRelease};

#endif
