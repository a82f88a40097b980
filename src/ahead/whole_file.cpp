#include "ahead/whole_file.h"

#include "ahead/ahead_heap.h"
#include "host/platform.h"

char* ReadWholeFile(const char* path, std::size_t limit, WholeRead read,
                    std::size_t* length) {
  long size;
  int handle = PlatformOpenAhead(path, limit, &size);
  if (handle < 0) return nullptr;
  const bool asOpened = read == WHOLE_AS_OPENED;
  // One byte of room beyond the size: a read that leaves it is the last.
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  char* bytes =
      size >= 0 ? static_cast<char*>(AheadResize(nullptr, capacity)) : nullptr;
  std::size_t got = 0;
  bool failed = false;
  while (bytes != nullptr) {
    if (got == capacity) {
      // It has grown since its size was taken: read on, as `read` allows.
      char* more = !asOpened || capacity <= limit
                       ? static_cast<char*>(AheadResize(bytes, 2 * capacity))
                       : nullptr;
      if (more == nullptr) {
        failed = true;
        break;
      }
      bytes = more;
      capacity *= 2;
    }
    long count = PlatformRead(handle, bytes + got, capacity - got);
    if (count < 0 && asOpened) {
      failed = true;
      break;
    }
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
    if (asOpened && got == static_cast<std::size_t>(size)) break;
  }
  PlatformCloseAhead(handle);
  if (failed) {
    AheadRelease(bytes);
    return nullptr;
  }
  *length = got;
  return bytes;
}
