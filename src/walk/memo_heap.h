// The heap of the scan memo, apart from the list's: the memo only saves
// time, so when its memory runs out the program reads every file afresh,
// and the list's own allocations fail at exactly the points they would fail
// without a memo. The program links memo_heap.cpp; the unit tests link a
// heap that fails on request, and a test build of the program one that
// never has memory, so that every file is read afresh.
#ifndef INCSIFT_MEMO_HEAP_H
#define INCSIFT_MEMO_HEAP_H

#include <cstddef>

#include "base/heap_arrays.h"

// Resizes `block` (null: allocates) to `size` bytes. Returns the block,
// which may have moved, or null with the old block as it was.
void* MemoResize(void* block, std::size_t size);

// Releases `block`; null is allowed.
void MemoRelease(void* block);

// The memo's heap as the memo resizes its arrays: a block that may move
// does so only while no rule job reads the memo. The rule jobs define it
// (rule_jobs.cpp), as they pause their workers for it.
void* MemoResizeBetweenJobs(void* block, std::size_t size);

// The memo's heap, as the memo's modules pass it on: a block moves only
// while no rule job reads the memo.
inline const Heap MEMO_HEAP = {MemoResizeBetweenJobs, MemoRelease};

// Makes room for `count` elements of `size` bytes in `*block`, which holds
// `*capacity` of them, doubling it from 64 on. Returns 0 when the memory is
// not there, with the block as it was.
inline int MemoReserve(void** block, std::size_t* capacity, std::size_t count,
                       std::size_t size) {
  return ReserveOn(MEMO_HEAP, block, capacity, count, size, 64);
}

#endif
