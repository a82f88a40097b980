#include "fake_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "memo_heap.h"
#include "platform.h"

namespace {

struct OpenFile {
  std::string path;
  std::size_t position = 0;
};

std::map<std::string, std::string> Files;
std::map<std::string, std::size_t> FailingReads;
std::map<std::string, long> KnownSizes;
std::set<std::string> Directories;
long Reads = 0;
long AtEndAsks = 0;
std::map<int, OpenFile> Handles;
std::map<std::string, std::vector<std::pair<std::string, bool>>> Listings;
std::map<int, std::pair<std::string, std::size_t>> Listing;
int NextHandle = 3;
std::size_t ReadChunk = 0;
std::string OutputText, ErrorText;
bool OutputFails = false;
bool OutputFailed = false;
int FailAt = 0;
long Allocations = 0;
std::set<void*> Live;
int MemoFailAt = 0;
bool MemoFailAfter = false;
long MemoAllocations = 0;
std::set<void*> MemoLive;
std::vector<std::string> OpenLog;
std::vector<std::string> DirectoryLog;
int MostOpen = 0;
bool FindsDosNames = false;
// The output file: its path ("" while the output is standard output), the
// bytes written to it, and what its begin or end is to fail with.
std::string OutputFilePath, OutputFileText;
bool OutputFileRefused = false;
int OutputFileEnd = PLATFORM_OUTPUT_DONE;

bool NextAllocationFails() {
  Allocations++;
  if (FailAt > 0 && --FailAt == 0) return true;
  return false;
}

}  // namespace

namespace fake {

void Reset() {
  Files.clear();
  FailingReads.clear();
  KnownSizes.clear();
  Directories.clear();
  Reads = 0;
  AtEndAsks = 0;
  Handles.clear();
  Listings.clear();
  Listing.clear();
  ReadChunk = 0;
  OutputText.clear();
  ErrorText.clear();
  OutputFails = OutputFailed = false;
  FailAt = 0;
  Allocations = 0;
  Live.clear();
  MemoFailAt = 0;
  MemoFailAfter = false;
  MemoAllocations = 0;
  MemoLive.clear();
  OpenLog.clear();
  DirectoryLog.clear();
  MostOpen = 0;
  FindsDosNames = false;
  OutputFilePath.clear();
  OutputFileText.clear();
  OutputFileRefused = false;
  OutputFileEnd = PLATFORM_OUTPUT_DONE;
}

void AddFile(const std::string& path, const std::string& bytes) {
  Files[path] = bytes;
}
void AddDirectoryEntry(const std::string& directory, const std::string& name,
                       bool hidden) {
  Listings[directory].push_back({name, hidden});
}
void SetReadChunk(std::size_t bytes) { ReadChunk = bytes; }
void FailReadsAfter(const std::string& path, std::size_t good_bytes) {
  FailingReads[path] = good_bytes;
}
void SetKnownSize(const std::string& path, long size) {
  KnownSizes[path] = size;
}
void AddOpenableDirectory(const std::string& path) {
  Files[path] = "";
  Directories.insert(path);
}
long ReadCount() { return Reads; }
long AtEndCount() { return AtEndAsks; }
const std::string& Output() { return OutputText; }
const std::string& Errors() { return ErrorText; }
void SetFindsDosNames(bool finds) { FindsDosNames = finds; }
void FailOutput() { OutputFails = true; }
void RefuseOutputFile() { OutputFileRefused = true; }
void FailOutputFileEnd(int result) { OutputFileEnd = result; }
bool OutputFileOpen() { return !OutputFilePath.empty(); }
std::string FileBytes(const std::string& path) {
  auto file = Files.find(path);
  return file == Files.end() ? "(none)" : file->second;
}
void FailAllocation(int nth) { FailAt = nth; }
long AllocationCount() { return Allocations; }
long LiveBlocks() { return static_cast<long>(Live.size()); }
void FailMemoAllocation(int nth, bool after) {
  MemoFailAt = nth;
  MemoFailAfter = after;
}
long MemoAllocationCount() { return MemoAllocations; }
long MemoLiveBlocks() { return static_cast<long>(MemoLive.size()); }
const std::vector<std::string>& Opens() { return OpenLog; }
const std::vector<std::string>& DirectoryOpens() { return DirectoryLog; }
int MostOpenAtOnce() { return MostOpen; }
int OpenNow() { return static_cast<int>(Handles.size()); }

}  // namespace fake

void PlatformStartUp(int*, char***) {}

int PlatformOpen(const char* path) {
  OpenLog.push_back(path);
  if (Files.count(path) == 0) return -1;
  int handle = NextHandle++;
  Handles[handle].path = path;
  if (static_cast<int>(Handles.size()) > MostOpen)
    MostOpen = static_cast<int>(Handles.size());
  return handle;
}

int PlatformIsFile(const char* path) {
  return Files.count(path) != 0 && Directories.count(path) == 0;
}

long PlatformRead(int handle, char* buffer, std::size_t size) {
  Reads++;
  auto open = Handles.find(handle);
  if (open == Handles.end()) return -1;
  if (Directories.count(open->second.path) != 0) return PLATFORM_NOT_A_FILE;
  const std::string& bytes = Files[open->second.path];
  std::size_t limit = bytes.size();
  auto failing = FailingReads.find(open->second.path);
  if (failing != FailingReads.end() && open->second.position >= failing->second)
    return -1;
  if (failing != FailingReads.end() && failing->second < limit)
    limit = failing->second;
  std::size_t count = limit - open->second.position;
  if (count > size) count = size;
  if (ReadChunk > 0 && count > ReadChunk) count = ReadChunk;
  std::memcpy(buffer, bytes.data() + open->second.position, count);
  open->second.position += count;
  return static_cast<long>(count);
}

int PlatformAtEnd(int handle, long total) {
  AtEndAsks++;
  auto open = Handles.find(handle);
  if (open == Handles.end()) return -1;
  auto known = KnownSizes.find(open->second.path);
  long size = known != KnownSizes.end()
                  ? known->second
                  : static_cast<long>(Files[open->second.path].size());
  return size >= 0 && size == total ? 1 : 0;
}

void PlatformClose(int handle) { Handles.erase(handle); }

int PlatformOpenDirectory(const char* path) {
  DirectoryLog.push_back(path);
  if (Listings.count(path) == 0) return -1;
  int handle = NextHandle++;
  Listing[handle] = {path, 0};
  return handle;
}

int PlatformReadDirectory(int handle, char* name, std::size_t size,
                          int* hidden) {
  auto& listing = Listing[handle];
  const auto& entries = Listings[listing.first];
  while (listing.second < entries.size()) {
    const auto& entry = entries[listing.second++];
    if (entry.first.size() >= size) continue;
    std::memcpy(name, entry.first.c_str(), entry.first.size() + 1);
    *hidden = entry.second;
    return 1;
  }
  return 0;
}

void PlatformCloseDirectory(int handle) { Listing.erase(handle); }

void* PlatformAllocate(std::size_t size) {
  if (NextAllocationFails()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  Live.insert(block);
  return block;
}

void* PlatformResize(void* block, std::size_t size) {
  if (NextAllocationFails()) return nullptr;
  void* moved = std::realloc(block, size == 0 ? 1 : size);
  if (moved != nullptr) {
    Live.erase(block);
    Live.insert(moved);
  }
  return moved;
}

void PlatformRelease(void* block) {
  if (block == nullptr) return;
  Live.erase(block);
  std::free(block);
}

void PlatformWriteOutput(const char* data, std::size_t length) {
  if (!OutputFilePath.empty()) {
    OutputFileText.append(data, length);
    return;
  }
  if (OutputFails) {
    OutputFailed = true;
    return;
  }
  OutputText.append(data, length);
}

int PlatformFlushOutput() { return OutputFailed ? 0 : 1; }

int PlatformBeginOutputFile(const char* path) {
  if (OutputFileRefused || !OutputFilePath.empty() || Directories.count(path))
    return 0;
  OutputFilePath = path;
  OutputFileText.clear();
  return 1;
}

int PlatformEndOutputFile(int keep) {
  int result = keep ? OutputFileEnd : PLATFORM_OUTPUT_DONE;
  if (keep && result == PLATFORM_OUTPUT_DONE)
    Files[OutputFilePath] = OutputFileText;
  OutputFilePath.clear();
  OutputFileText.clear();
  return result;
}

void PlatformWriteError(const char* data, std::size_t length) {
  ErrorText.append(data, length);
}

void PlatformAbort() {
  // A death test reads the real standard error.
  if (write(STDERR_FILENO, ErrorText.data(), ErrorText.size()) < 0) {
  }
  std::abort();
}

void* MemoResize(void* block, std::size_t size) {
  MemoAllocations++;
  if (MemoFailAt > 0 && --MemoFailAt == 0) {
    if (MemoFailAfter) MemoFailAt = 1;
    return nullptr;
  }
  void* moved = std::realloc(block, size == 0 ? 1 : size);
  if (moved != nullptr) {
    MemoLive.erase(block);
    MemoLive.insert(moved);
  }
  return moved;
}

void MemoRelease(void* block) {
  if (block == nullptr) return;
  MemoLive.erase(block);
  std::free(block);
}

int PlatformFindsDosNames() { return FindsDosNames ? 1 : 0; }
