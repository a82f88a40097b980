// A memo heap that never has memory: linked into a test build of the
// program, it makes the memo give up at once, so that every file is read
// afresh wherever it is met, and the two builds can be compared.
#include "walk/memo_heap.h"

void* MemoResize(void*, std::size_t) { return nullptr; }

void MemoRelease(void*) {}
