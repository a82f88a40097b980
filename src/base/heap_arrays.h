// Arrays that grow on the program's heap (PlatformAllocate and
// PlatformResize), shared by the modules that keep their own lists.
#ifndef INCSIFT_HEAP_ARRAYS_H
#define INCSIFT_HEAP_ARRAYS_H

#include <cstddef>

// Makes room for `count` elements of `size` bytes in `*block`, which holds
// `*capacity` of them: at least 16, doubled as often as it takes. Returns 0
// when the memory is not there, with the block and capacity as they were.
int ReserveArray(void** block, std::size_t* capacity, std::size_t count,
                 std::size_t size);

#endif
