// The heaps the program allocates from, as their owners pass them to the
// pieces that allocate for them, and arrays that grow on one. Every
// allocation of the program comes from one of its heaps: the list's, the
// program's own (PlatformAllocate and PlatformResize), or a heap its owner
// keeps apart, as the memo does.
#ifndef INCSIFT_HEAP_ARRAYS_H
#define INCSIFT_HEAP_ARRAYS_H

#include <cstddef>

// A heap. `resize` resizes `block` (null: allocates) to `size` bytes and
// returns it, which may have moved, or null with the old block as it was;
// `release` releases a block (null is allowed).
struct Heap {
  void* (*resize)(void* block, std::size_t size);
  void (*release)(void* block);
};

// The program's heap, which the list and the modules that keep their own
// lists take their memory from.
extern const Heap PROGRAM_HEAP;

// Makes room for `count` elements of `size` bytes in `*block`, which holds
// `*capacity` of them: at least `first`, doubled as often as it takes, on
// `heap`. Returns 0 when the memory is not there, with the block and
// capacity as they were.
int GrowArray(const Heap& heap, void** block, std::size_t* capacity,
              std::size_t count, std::size_t size, std::size_t first);

// GrowArray on `heap` from `first` on, where the room is not there yet.
inline int ReserveOn(const Heap& heap, void** block, std::size_t* capacity,
                     std::size_t count, std::size_t size, std::size_t first) {
  return count <= *capacity ||
         GrowArray(heap, block, capacity, count, size, first);
}

// ReserveOn the program's heap, from 16 elements on.
inline int ReserveArray(void** block, std::size_t* capacity, std::size_t count,
                        std::size_t size) {
  return ReserveOn(PROGRAM_HEAP, block, capacity, count, size, 16);
}

// A copy of the `length` bytes of `text` and a terminating zero, on the
// program's heap; null after writing "Out of memory\n".
char* CopyText(const char* text, std::size_t length);

#endif
