// The heap of the rule jobs (rule_jobs.h), apart from the list's, the
// memo's and reading ahead's: the jobs and their workers take all their
// memory from it, on every thread, so that the list's allocations fail at
// exactly the points they would fail on one thread. The jobs only save
// time: where this heap has no memory a source is not queued, or a worker
// does not start, or a job is done again by the walk, and the output is
// that of one thread. The program links job_heap.cpp; the unit tests link a
// heap that fails on request.
//
// | call             | thread                                            |
// |------------------|---------------------------------------------------|
// | JOB_HEAP.resize  | any, for a block only the calling thread owns     |
// | JOB_HEAP.release | any, also for a block another thread allocated    |
#ifndef INCSIFT_JOB_HEAP_H
#define INCSIFT_JOB_HEAP_H

#include "base/heap_arrays.h"

extern const Heap JOB_HEAP;

#endif
