#include "include_dirs.h"

#include <cstring>

#include "messages.h"
#include "platform.h"

std::uint32_t IncludeDirCount = 0;

namespace {

// The directories, each zero-terminated, one after the other in Text, and
// where each begins.
char* Text = nullptr;
std::size_t TextUsed = 0, TextCapacity = 0;
std::size_t* Starts = nullptr;
std::size_t StartCapacity = 0;
std::size_t LongestDir = 0;

// Makes room for `count` elements of `size` bytes in `*block`; 0 when the
// memory is not there, with the block as it was.
int Reserve(void** block, std::size_t* capacity, std::size_t count,
            std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 16 ? 16 : *capacity;
  while (grown < count) grown *= 2;
  void* moved = *block == nullptr ? PlatformAllocate(grown * size)
                                  : PlatformResize(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `written` names its file from the root or from a drive: such a
// name is not searched.
bool IsAnchored(const char* written) {
  char first = written[0];
  bool letter =
      (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return IsSeparator(first) || (letter && written[1] == ':');
}

// Whether `path` names a file that opens.
bool OpensAsFile(const char* path) {
  if (!PlatformIsFile(path)) return false;
  int handle = PlatformOpen(path);
  if (handle < 0) return false;
  PlatformClose(handle);
  return true;
}

// Writes the directory numbered `dir` and `written` behind it into `path`,
// which has room for both, a '/' and a NUL. On a host where '\' separates
// directories, the name's '\' are written as '/' too.
void Join(std::uint32_t dir, const char* written, char* path) {
  const char* directory = Text + Starts[dir];
  std::size_t length = std::strlen(directory);
  std::memcpy(path, directory, length);
  if (length > 0 && path[length - 1] != '/' && path[length - 1] != ':')
    path[length++] = '/';
  bool backslashes = PlatformFindsDosNames() != 0;
  for (const char* c = written; *c != '\0'; c++)
    path[length++] = backslashes && *c == '\\' ? '/' : *c;
  path[length] = '\0';
}

}  // namespace

int AddIncludeDirs(const char* dirs) {
  const std::uint32_t count = IncludeDirCount;
  const std::size_t used = TextUsed;
  const std::size_t longest = LongestDir;
  for (const char* p = dirs;;) {
    const char* end = std::strchr(p, ';');
    if (end == nullptr) end = p + std::strlen(p);
    std::size_t length = static_cast<std::size_t>(end - p);
    if (length > 0) {
      if (!Reserve(reinterpret_cast<void**>(&Text), &TextCapacity,
                   TextUsed + length + 1, 1) ||
          !Reserve(reinterpret_cast<void**>(&Starts), &StartCapacity,
                   IncludeDirCount + std::size_t{1}, sizeof(std::size_t))) {
        IncludeDirCount = count;
        TextUsed = used;
        LongestDir = longest;
        ReportOutOfMemory();
        return 0;
      }
      Starts[IncludeDirCount++] = TextUsed;
      for (std::size_t i = 0; i < length; i++)
        Text[TextUsed++] = p[i] == '\\' ? '/' : p[i];
      Text[TextUsed++] = '\0';
      if (length > LongestDir) LongestDir = length;
    }
    if (*end == '\0') return 1;
    p = end + 1;
  }
}

int FindInclude(const char* written, FoundName* name) {
  if (!FindName(written, name)) return 0;
  if (IncludeDirCount == 0 || IsAnchored(written) || OpensAsFile(name->path))
    return 1;
  char* path = static_cast<char*>(
      PlatformAllocate(LongestDir + std::strlen(written) + 2));
  if (path == nullptr) {
    ReleaseFoundName(name);
    ReportOutOfMemory();
    return 0;
  }
  for (std::uint32_t dir = 0; dir < IncludeDirCount; dir++) {
    Join(dir, written, path);
    FoundName tried;
    if (!FindName(path, &tried)) {
      PlatformRelease(path);
      ReleaseFoundName(name);
      return 0;
    }
    if (OpensAsFile(tried.path)) {
      ReleaseFoundName(name);
      if (tried.found != nullptr) {
        PlatformRelease(path);
        *name = tried;
      } else {
        name->found = path;
        name->path = path;
      }
      return 1;
    }
    ReleaseFoundName(&tried);
  }
  PlatformRelease(path);
  return 1;
}

void ReleaseIncludeDirs() {
  PlatformRelease(Text);
  PlatformRelease(Starts);
  Text = nullptr;
  Starts = nullptr;
  TextUsed = TextCapacity = StartCapacity = LongestDir = 0;
  IncludeDirCount = 0;
}
