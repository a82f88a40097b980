// The heap of reading ahead, apart from the list's and the memo's: the
// readers and the walk's side of reading ahead take all their memory from
// it, so that the list's allocations fail at exactly the points they would
// fail on one thread. Reading ahead only saves time: where this heap has no
// memory a name is not read ahead, or a file's names are not handed over,
// or no reader starts, and the walk reads for itself. The program links
// ahead_heap.cpp; the unit tests link a heap that fails on request.
//
// | call         | thread                                                   |
// |--------------|----------------------------------------------------------|
// | AheadResize  | any; a block is resized only by the thread that owns it  |
// | AheadRelease | any, also another than the one that allocated the block  |
#ifndef INCSIFT_AHEAD_HEAP_H
#define INCSIFT_AHEAD_HEAP_H

#include <cstddef>

#include "base/heap_arrays.h"

// Resizes `block` (null: allocates) to `size` bytes. Returns the block,
// which may have moved, or null with the old block as it was.
void* AheadResize(void* block, std::size_t size);

// Releases `block`; null is allowed.
void AheadRelease(void* block);

// The heap of reading ahead, as its modules pass it on.
inline const Heap AHEAD_HEAP = {AheadResize, AheadRelease};

#endif
