/*
 * Answers the program's calls to its host from maps in memory: a test calls Reset, puts in files
 * and failures through the functions in namespace fake, runs the program, then asks the same
 * namespace what was written, opened and left behind. The host functions further down act on that
 * shared state and log their calls as they go. The thread that ran static initialization counts as
 * the walk and other threads as readers ahead; the calls that open, read and close files take
 * FilesLock, since both kinds may make them. Memory comes from four strict heaps, two for use
 * under one thread and two shared between threads, and HeapDamage gathers what they found.
 */
#include "fake_platform.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ahead/ahead_heap.h"
#include "host/platform.h"
#include "walk/job_heap.h"
#include "walk/memo_heap.h"

namespace {

struct OpenFile {
  // The path and not the bytes: a read looks the bytes up in Files each time, so a handle sees the
  // contents as they are at that moment.
  std::string path;
  std::size_t position = 0;
};

// Openable directories and special files have an entry here too; Directories and Specials only
// mark such paths. Code that wants a regular file must therefore check the marks as well as this
// map.
std::map<std::string, std::string> Files;
std::map<std::string, std::size_t> FailingReads;
// Overrides the size that PlatformAtEnd compares with; the bytes that reads give stay those in
// Files.
std::map<std::string, long> KnownSizes;
// Overrides the size that PlatformOpenAhead holds against its limit and reports, again without
// changing what reads give.
std::map<std::string, std::size_t> AheadSizes;
std::set<std::string> Directories;
std::set<std::string> Specials;
int Processors = 1;
std::vector<std::string> AheadLog;
std::vector<std::string> WalkAheadLog;
// The opens ahead held, under a lock of their own: a reader held there keeps
// no other call to the host waiting.
std::mutex HoldLock;
std::condition_variable HoldEnds;
std::set<std::string> HeldPaths;
int HeldNow = 0;
// Files opened ahead sit in Handles beside the walk's own, so this count is what tells them apart:
// the walk's open files are Handles.size() less AheadOpenCount.
int AheadOpenCount = 0, MostAhead = 0;
int RoomMadeFor = -1;
std::size_t AheadOpensThen = 0;
// The processor the host says the caller runs on, and what was kept off.
const int CURRENT_PROCESSOR = 5;
std::vector<int> KeptOff;
bool KeptOffFromMain = false;
// Starts one above CURRENT_PROCESSOR, so that no reader is told it runs on the walk's processor.
std::atomic<int> NextProcessor{6};
std::thread::id MainThread = std::this_thread::get_id();
// The threads that asked for handles of their own, and whether the tests'
// own thread did.
std::set<std::thread::id> OwnHandlesThreads;
bool OwnHandlesInMain = false;
// Reading ahead calls the host from threads of its own: the files, the
// handles and the logs are kept under this lock.
std::recursive_mutex FilesLock;
long Reads = 0;
long AtEndAsks = 0;
std::map<int, OpenFile> Handles;
std::map<std::string, std::vector<std::pair<std::string, bool>>> Listings;
// An open directory's path and the index of the entry to be read next, by handle.
std::map<int, std::pair<std::string, std::size_t>> Listing;
// One counter serves files read, files written and directories, so a number never stands for two
// of them. Reset leaves it alone, and a handle kept from an earlier run finds nothing. It starts
// past 0, 1 and 2, the usual standard streams.
int NextHandle = 3;
std::size_t ReadChunk = 0;
std::string OutputText, ErrorText;
// Both streams in the order written, and how much of it there was at each
// open of a file that is not regular.
std::string TranscriptText;
std::vector<std::pair<std::string, std::size_t>> SpecialOpenLog;
bool OutputFails = false;
bool OutputFailed = false;
// A countdown to the request that fails; 0 means that none will.
int FailAt = 0;
long Allocations = 0;
int MemoFailAt = 0;
bool MemoFailAfter = false;
long MemoAllocations = 0;
std::vector<std::string> OpenLog;
std::vector<std::string> DirectoryLog;
int MostOpen = 0;
bool FindsDosNames = false;
// The files open for writing, by handle, the calls made on files written
// (FileCalls), and which of those calls are to fail.
std::map<int, std::string> Writing;
std::vector<std::string> FileCallLog;
int TemporaryFiles = 0;
bool TemporaryRefused = false, SyncFails = false, RenameFails = false;
bool CloseFails = false;

// The two test heaps are strict: every block has guard bytes behind it,
// which are checked when it is released or resized; a resize always moves
// the block, whatever its size; and a block released or moved from is
// filled with FREED bytes and held back for a while, so that a pointer kept
// to it reads those rather than a block handed out anew. A fresh block is
// filled with FRESH bytes, not zeros. Blocks stay counted across Reset: a
// block is live until the program releases it.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_UNDER_SANITIZER 1
#endif
#endif

const std::size_t GUARD = 16;
const unsigned char GUARD_BYTE = 0xFD;
const unsigned char FRESH_BYTE = 0xCD;
const unsigned char FREED_BYTE = 0xDD;

struct TestHeap {
  const char* name;
  // Holds exactly the blocks handed out and not yet released, so its size is the count of live
  // blocks and a pointer missing from it is a wrong release or resize.
  std::map<void*, std::size_t> live;  // block, size
  std::deque<std::pair<void*, std::size_t>> held;
  // The sum of the sizes in `held`, guard bytes not counted.
  std::size_t heldBytes = 0;
};

TestHeap ListHeap{"the list's heap", {}, {}, 0};
TestHeap MemoHeap{"the memo's heap", {}, {}, 0};
// Messages pile up here until HeapDamage takes them, also across Reset, so damage done late in one
// test isn't lost.
std::string Damage;

// Reports a block once however many guard bytes are changed. For a block of 10 bytes it looks at
// offsets 10 to 25, so a single byte written at offset 10 is enough to be seen.
void CheckGuard(const TestHeap& heap, const void* block, std::size_t size) {
  const unsigned char* guard = static_cast<const unsigned char*>(block) + size;
  for (std::size_t i = 0; i < GUARD; i++) {
    if (guard[i] != GUARD_BYTE) {
      Damage += std::string(heap.name) + ": a block of " +
                std::to_string(size) + " bytes written beyond its end\n";
      return;
    }
  }
}

// A request of 0 bytes still gets a block of its own, made of guard bytes alone, so null means
// only that malloc failed.
void* Take(TestHeap* heap, std::size_t size) {
  unsigned char* block = static_cast<unsigned char*>(std::malloc(size + GUARD));
  if (block == nullptr) return nullptr;
  std::memset(block, FRESH_BYTE, size);
  std::memset(block + size, GUARD_BYTE, GUARD);
  heap->live[block] = size;
  return block;
}

void Drop(TestHeap* heap, void* block) {
  auto found = heap->live.find(block);
  if (found == heap->live.end()) {
    // An unknown pointer is noted and otherwise left alone: its size isn't known, and freeing it
    // could bring down the test before the message is read.
    Damage += std::string(heap->name) +
              ": a block released that it did not "
              "hand out, or released twice\n";
    return;
  }
  std::size_t size = found->second;
  // Must come before the fill below, which overwrites the guard bytes too.
  CheckGuard(*heap, block, size);
  heap->live.erase(found);
  std::memset(block, FREED_BYTE, size + GUARD);
#ifdef HEAP_UNDER_SANITIZER
  std::free(block);
#else
  // Up to this many bytes are held back; the sanitizer holds its own.
  const std::size_t HELD_LIMIT = 64u << 20;
  heap->held.push_back({block, size});
  heap->heldBytes += size;
  // The oldest blocks go first. A block larger than the limit pushes out all those before it and
  // then itself, so it is freed at once.
  while (heap->heldBytes > HELD_LIMIT) {
    std::free(heap->held.front().first);
    heap->heldBytes -= heap->held.front().second;
    heap->held.pop_front();
  }
#endif
}

void* Move(TestHeap* heap, void* block, std::size_t size) {
  if (block == nullptr) return Take(heap, size);
  auto found = heap->live.find(block);
  if (found == heap->live.end()) {
    Damage += std::string(heap->name) +
              ": a block resized that it did not "
              "hand out\n";
    return nullptr;
  }
  std::size_t old = found->second;
  void* moved = Take(heap, size);
  // The old block is still live and unchanged here, as after a failed realloc, and the caller
  // still has to release it.
  if (moved == nullptr) return nullptr;
  // Growing from 100 to 200 bytes copies 100 and leaves the rest as FRESH_BYTE; shrinking to 40
  // copies just 40. The copy has to precede Drop, which overwrites the old block.
  std::memcpy(moved, block, std::min(old, size));
  Drop(heap, block);
  return moved;
}
// The heaps of reading ahead and of the rule jobs are used from other
// threads too, so they keep neither a map nor a lock (a lock would order the
// threads for ThreadSanitizer where the program does not): each block has a
// head with its size and its heap's mark, and guard bytes behind it; a
// resize always moves it. Their counts are atomic, and what went wrong is
// kept as bits.
struct alignas(16) SharedHead {
  // The alignment of 16 also rounds the head's size to a multiple of 16, so the bytes behind it,
  // which the program gets, keep malloc's alignment.
  std::size_t size;
  std::size_t mark;
};
// Differs from the marks of both shared heaps, so a block that carries it belongs to neither.
const std::size_t SHARED_FREED = 0xDEADu;
const int SHARED_OVERRUN = 1, SHARED_NOT_LIVE = 2;

struct SharedHeap {
  const char* name;
  std::size_t mark;  // in the head of each of its live blocks
  // Counts requests, those that fail included, since the last ResetShared; failFrom is a value of
  // this same count.
  std::atomic<long> allocations{0};
  std::atomic<long> live{0};
  std::atomic<long> failFrom{0};  // the count that fails first; 0: none
  std::atomic<bool> failAfter{false};
  // Every resize on a thread other than the tests' own fails.
  std::atomic<bool> failOffMain{false};
  std::atomic<int> damage{0};
};

SharedHeap AheadHeap{"the heap of reading ahead", 0x11FE11FEu};
SharedHeap JobHeap{"the rule jobs' heap", 0x10B510B5u};

// Takes a pointer handed out by SharedResize, which lies just behind its head.
SharedHead* HeadOf(void* block) { return static_cast<SharedHead*>(block) - 1; }

// Checks the block's mark and guard, and marks it freed.
void SharedDrop(SharedHeap* heap, void* block) {
  SharedHead* head = HeadOf(block);
  // The mark is compared before the size is used: in a block of the other heap or a foreign one,
  // nothing is written and the live count stays as it is.
  if (head->mark != heap->mark) {
    heap->damage.fetch_or(SHARED_NOT_LIVE, std::memory_order_relaxed);
    return;
  }
  const unsigned char* guard = static_cast<unsigned char*>(block) + head->size;
  for (std::size_t i = 0; i < GUARD; i++)
    if (guard[i] != GUARD_BYTE)
      heap->damage.fetch_or(SHARED_OVERRUN, std::memory_order_relaxed);
  std::memset(block, FREED_BYTE, head->size + GUARD);
  head->mark = SHARED_FREED;
  // malloc returned the address of the head, not that of the block, so the head is what goes back.
  std::free(head);
  heap->live.fetch_sub(1, std::memory_order_relaxed);
}

// Allocates when `block` is null and otherwise moves it. Every way of returning null comes before
// the old block is touched, so after a failure the caller still owns it with its bytes intact. The
// count is taken in one atomic step, so two threads never get the same number and just one of them
// meets a failure set for a single request.
void* SharedResize(SharedHeap* heap, void* block, std::size_t size) {
  const long count =
      heap->allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  const long from = heap->failFrom.load(std::memory_order_relaxed);
  // With failFrom at 12, request 12 fails and 13 succeeds; with failAfter set, 13 and those after
  // it fail too.
  if (from != 0 &&
      (count == from ||
       (count > from && heap->failAfter.load(std::memory_order_relaxed))))
    return nullptr;
  if (heap->failOffMain.load(std::memory_order_relaxed) &&
      std::this_thread::get_id() != MainThread)
    return nullptr;
  if (block != nullptr && HeadOf(block)->mark != heap->mark) {
    heap->damage.fetch_or(SHARED_NOT_LIVE, std::memory_order_relaxed);
    return nullptr;
  }
  // For 100 bytes this asks for 132: a head of 16, the 100, and 16 guard bytes.
  SharedHead* head =
      static_cast<SharedHead*>(std::malloc(sizeof(SharedHead) + size + GUARD));
  if (head == nullptr) return nullptr;
  *head = SharedHead{size, heap->mark};
  unsigned char* fresh = reinterpret_cast<unsigned char*>(head + 1);
  std::memset(fresh, FRESH_BYTE, size);
  std::memset(fresh + size, GUARD_BYTE, GUARD);
  heap->live.fetch_add(1, std::memory_order_relaxed);
  if (block != nullptr) {
    // The old size is read from the old head, so this has to happen before SharedDrop frees that
    // head.
    std::memcpy(fresh, block, std::min(HeadOf(block)->size, size));
    SharedDrop(heap, block);
  }
  return fresh;
}

// Counts `nth` from now and not from the start of the run: after 10 requests, an `nth` of 2 sets
// failFrom to 12, and 1 means the very next request.
void FailShared(SharedHeap* heap, long nth, bool after) {
  heap->failAfter.store(after, std::memory_order_relaxed);
  heap->failFrom.store(heap->allocations.load(std::memory_order_relaxed) + nth,
                       std::memory_order_relaxed);
}

// Forgets the failures asked for and the count; live blocks stay live.
void ResetShared(SharedHeap* heap) {
  heap->failFrom.store(0, std::memory_order_relaxed);
  heap->failAfter.store(false, std::memory_order_relaxed);
  heap->failOffMain.store(false, std::memory_order_relaxed);
  heap->allocations.store(0, std::memory_order_relaxed);
}

void ReportShared(SharedHeap* heap) {
  // Taking the bits also clears them, so damage is reported once. As bits don't count, ten
  // overruns in one heap give one line.
  const int damage = heap->damage.exchange(0, std::memory_order_relaxed);
  if (damage & SHARED_OVERRUN)
    Damage += std::string(heap->name) + ": a block written beyond its end\n";
  if (damage & SHARED_NOT_LIVE)
    Damage += std::string(heap->name) +
              ": a block released or resized that it did not hand out, or "
              "released twice\n";
}

bool KnownFileKinds = false;
// How long the walk's opens wait, so that the readers get ahead of it.
std::chrono::microseconds WalkOpenPause{0};

// Allocations and resizes of the list's heap share this count. With FailAt at 3 the third call
// brings it to 0 and fails; it then stays 0 and later calls succeed.
bool NextAllocationFails() {
  Allocations++;
  if (FailAt > 0 && --FailAt == 0) return true;
  return false;
}

}  // namespace

namespace fake {

// Clears files, logs, switches and countdowns, but not the heaps' blocks, Damage, NextHandle or
// NextProcessor. Settings made before it are lost, so it has to come before a test's AddFile and
// Fail calls.
void Reset() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Files.clear();
  Specials.clear();
  Processors = 1;
  AheadLog.clear();
  WalkAheadLog.clear();
  {
    // HoldLock is taken here with FilesLock already held. This can't deadlock because
    // PlatformOpenAhead lets go of HoldLock before it asks for FilesLock; keep that order when
    // changing either.
    std::lock_guard<std::mutex> held(HoldLock);
    HeldPaths.clear();
    HeldNow = 0;
  }
  AheadOpenCount = MostAhead = 0;
  RoomMadeFor = -1;
  AheadOpensThen = 0;
  KeptOff.clear();
  KeptOffFromMain = false;
  OwnHandlesThreads.clear();
  OwnHandlesInMain = false;
  FailingReads.clear();
  KnownSizes.clear();
  AheadSizes.clear();
  Directories.clear();
  Reads = 0;
  AtEndAsks = 0;
  Handles.clear();
  Listings.clear();
  Listing.clear();
  ReadChunk = 0;
  OutputText.clear();
  ErrorText.clear();
  TranscriptText.clear();
  SpecialOpenLog.clear();
  OutputFails = OutputFailed = false;
  FailAt = 0;
  Allocations = 0;
  MemoFailAt = 0;
  MemoFailAfter = false;
  MemoAllocations = 0;
  WalkOpenPause = std::chrono::microseconds{0};
  ResetShared(&AheadHeap);
  ResetShared(&JobHeap);
  OpenLog.clear();
  DirectoryLog.clear();
  MostOpen = 0;
  FindsDosNames = false;
  Writing.clear();
  FileCallLog.clear();
  TemporaryFiles = 0;
  TemporaryRefused = SyncFails = RenameFails = CloseFails = false;
  KnownFileKinds = false;
}

void AddFile(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Files[path] = bytes;
}
void AddSpecialFile(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Files[path] = bytes;
  Specials.insert(path);
}
void SetProcessors(int count) { Processors = count; }

int RoomForReaders() { return RoomMadeFor; }

std::size_t OpenedAheadWhenRoomWasMade() { return AheadOpensThen; }

// Returns a copy made under the lock, so that the caller's list doesn't change while readers still
// add to the log. The other getters that take FilesLock and return a list do the same.
std::vector<int> ProcessorsKeptOff() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return KeptOff;
}

bool KeptOffByTheWalk() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return KeptOffFromMain;
}

std::size_t ThreadsWithOwnHandles() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return OwnHandlesThreads.size();
}

bool OwnHandlesAskedByTheWalk() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return OwnHandlesInMain;
}

void AddDirectoryEntry(const std::string& directory, const std::string& name,
                       bool hidden) {
  // The first entry also makes the directory exist: PlatformOpenDirectory refuses a path without a
  // listing. Entries are read in the order they were added.
  Listings[directory].push_back({name, hidden});
}
void SetReadChunk(std::size_t bytes) { ReadChunk = bytes; }

void PauseWalkOpens(std::chrono::microseconds pause) { WalkOpenPause = pause; }
// For a file of 10 bytes and `good_bytes` of 4, reads give 4 bytes in all and then -1. With 0 the
// first read fails, and with 10 the whole file is read but -1 comes where the end would be. Above
// 10 the failure is never reached.
void FailReadsAfter(const std::string& path, std::size_t good_bytes) {
  FailingReads[path] = good_bytes;
}
// A negative size makes PlatformAtEnd answer 0 whatever the total, which leaves the program to
// find the end by reading.
void SetKnownSize(const std::string& path, long size) {
  KnownSizes[path] = size;
}

void SetAheadSize(const std::string& path, std::size_t size) {
  AheadSizes[path] = size;
}
// PlatformOpen succeeds on such a path thanks to the entry in Files, and the first read then
// returns PLATFORM_NOT_A_FILE. PlatformIsFile and PlatformOpenAhead turn it down from the start.
void AddOpenableDirectory(const std::string& path) {
  Files[path] = "";
  Directories.insert(path);
}
long ReadCount() { return Reads; }
long AtEndCount() { return AtEndAsks; }
const std::string& Output() { return OutputText; }
const std::string& Errors() { return ErrorText; }
const std::string& Transcript() { return TranscriptText; }
std::vector<std::pair<std::string, std::size_t>> SpecialOpens() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return SpecialOpenLog;
}
void SetFindsDosNames(bool finds) { FindsDosNames = finds; }
void SetListingsKnowFiles(bool know) { KnownFileKinds = know; }
void FailOutput() { OutputFails = true; }
void RefuseOutputFile() { TemporaryRefused = true; }
void FailSync() { SyncFails = true; }
void FailRename() { RenameFails = true; }
void FailCloseWritten() { CloseFails = true; }
bool OutputFileOpen() { return !Writing.empty(); }
std::vector<std::string> FileCalls() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return FileCallLog;
}
// A missing file gives "(none)", which keeps it apart from an empty one.
std::string FileBytes(const std::string& path) {
  auto file = Files.find(path);
  return file == Files.end() ? "(none)" : file->second;
}
// `nth` is counted from this call, so 1 makes the next request fail; 0 takes back a failure not
// yet reached.
void FailAllocation(int nth) { FailAt = nth; }
long AllocationCount() { return Allocations; }
long LiveBlocks() { return static_cast<long>(ListHeap.live.size()); }
void FailMemoAllocation(int nth, bool after) {
  MemoFailAt = nth;
  MemoFailAfter = after;
}
long MemoAllocationCount() { return MemoAllocations; }
long MemoLiveBlocks() { return static_cast<long>(MemoHeap.live.size()); }
void FailAheadAllocation(long nth, bool after) {
  FailShared(&AheadHeap, nth, after);
}
long AheadAllocationCount() {
  return AheadHeap.allocations.load(std::memory_order_relaxed);
}
long AheadLiveBlocks() {
  return AheadHeap.live.load(std::memory_order_relaxed);
}
void FailJobAllocation(long nth, bool after) {
  FailShared(&JobHeap, nth, after);
}
void FailJobAllocationsOffTheWalk() {
  JobHeap.failOffMain.store(true, std::memory_order_relaxed);
}
long JobAllocationCount() {
  return JobHeap.allocations.load(std::memory_order_relaxed);
}
long JobLiveBlocks() { return JobHeap.live.load(std::memory_order_relaxed); }

// Walks the live blocks of the two mapped heaps, so an overrun shows even in a block never
// released. The shared heaps keep no list of blocks, and theirs are checked only when released or
// moved. The messages are cleared on return, so each call tells what was found since the last.
std::string HeapDamage() {
  for (const TestHeap* heap : {&ListHeap, &MemoHeap})
    for (const auto& block : heap->live)
      CheckGuard(*heap, block.first, block.second);
  ReportShared(&AheadHeap);
  ReportShared(&JobHeap);
  std::string damage = Damage;
  Damage.clear();
  return damage;
}
std::vector<std::string> Opens() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return OpenLog;
}
std::vector<std::string> AheadOpens() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return AheadLog;
}
std::vector<std::string> AheadOpensByTheWalk() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return WalkAheadLog;
}
void HoldAheadOpen(const std::string& path) {
  std::lock_guard<std::mutex> held(HoldLock);
  HeldPaths.insert(path);
}
int HeldOpensNow() {
  std::lock_guard<std::mutex> held(HoldLock);
  return HeldNow;
}
void ReleaseHeldOpen(const std::string& path) {
  std::lock_guard<std::mutex> held(HoldLock);
  HeldPaths.erase(path);
  // Wakes all waiting readers, since they share one condition variable; each looks for its own
  // path again and goes back to waiting if that is still held.
  HoldEnds.notify_all();
}
int AheadOpenNow() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return AheadOpenCount;
}
int MostAheadAtOnce() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return MostAhead;
}
const std::vector<std::string>& DirectoryOpens() { return DirectoryLog; }
int MostOpenAtOnce() { return MostOpen; }
int OpenNow() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  // Leaves out files opened ahead, and files being written, which are in Writing and which
  // OutputFileOpen reports.
  return static_cast<int>(Handles.size()) - AheadOpenCount;
}

}  // namespace fake

void PlatformStartUp(int*, char***) {}

int PlatformOpen(const char* path) {
  // Sleeps before taking the lock; with the lock held the readers would wait as well and couldn't
  // get ahead.
  if (WalkOpenPause.count() != 0) std::this_thread::sleep_for(WalkOpenPause);
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  // Logged before the lookup, so Opens() also lists paths that were tried and not found.
  OpenLog.push_back(path);
  if (Specials.count(path) != 0)
    SpecialOpenLog.push_back({path, TranscriptText.size()});
  if (Files.count(path) == 0) return -1;
  int handle = NextHandle++;
  Handles[handle].path = path;
  int open = static_cast<int>(Handles.size()) - AheadOpenCount;
  if (open > MostOpen) MostOpen = open;
  return handle;
}

int PlatformOpenAhead(const char* path, std::size_t limit, long* size) {
  // The walk may open ahead too, and is never held: it is the tests' own thread, and a test that
  // waited there couldn't release it.
  const bool walk = std::this_thread::get_id() == MainThread;
  if (!walk) {
    std::unique_lock<std::mutex> held(HoldLock);
    if (HeldPaths.count(path) != 0) {
      HeldNow++;
      HoldEnds.wait(held, [&] { return HeldPaths.count(path) == 0; });
      HeldNow--;
    }
  }
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  if (Files.count(path) == 0 || Directories.count(path) != 0 ||
      Specials.count(path) != 0)
    return -1;
  auto told = AheadSizes.find(path);
  const std::size_t size_told =
      told != AheadSizes.end() ? told->second : Files[path].size();
  // A file of exactly `limit` bytes is accepted. Refusals return before the logs below, so
  // AheadOpens() lists only files really opened.
  if (size_told > limit) return -1;
  AheadLog.push_back(path);
  if (walk) WalkAheadLog.push_back(path);
  int handle = NextHandle++;
  Handles[handle].path = path;
  if (++AheadOpenCount > MostAhead) MostAhead = AheadOpenCount;
  *size = static_cast<long>(size_told);
  return handle;
}

// Takes only handles from PlatformOpenAhead, and each just once: the count goes down whatever the
// handle, and closing one through PlatformClose would leave it too high.
void PlatformCloseAhead(int handle) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Handles.erase(handle);
  AheadOpenCount--;
}

void PlatformRoomForReaders(int readers) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  RoomMadeFor = readers;
  // Keeps how many opens ahead had been made by now, which lets a test see whether room was made
  // before the first of them.
  AheadOpensThen = AheadLog.size();
}

int PlatformProcessors() { return Processors; }

int PlatformCurrentProcessor() {
  if (std::this_thread::get_id() == MainThread) return CURRENT_PROCESSOR;
  // Drawn at a thread's first call and kept for its life, so a thread gets the same answer each
  // time and no two threads share one.
  thread_local int processor = NextProcessor++;
  return processor;
}

void PlatformKeepOffProcessor(int processor) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  KeptOff.push_back(processor);
  if (std::this_thread::get_id() == MainThread) KeptOffFromMain = true;
}

void PlatformOwnHandles() {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  if (std::this_thread::get_id() == MainThread)
    OwnHandlesInMain = true;
  else
    OwnHandlesThreads.insert(std::this_thread::get_id());
}

int PlatformIsFile(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  return Files.count(path) != 0 && Directories.count(path) == 0;
}

// Returns the bytes copied, 0 at the end, or a negative value on failure. With a file of 10 bytes
// set to fail after 4 and a buffer of 3, the calls give 3, 1 and -1.
long PlatformRead(int handle, char* buffer, std::size_t size) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Reads++;
  auto open = Handles.find(handle);
  if (open == Handles.end()) return -1;
  if (Directories.count(open->second.path) != 0) return PLATFORM_NOT_A_FILE;
  const std::string& bytes = Files[open->second.path];
  std::size_t limit = bytes.size();
  auto failing = FailingReads.find(open->second.path);
  if (failing != FailingReads.end() && open->second.position >= failing->second)
    return -1;
  // Cuts the read short at the last good byte, so the bytes before the failure still arrive and
  // only the next call fails.
  if (failing != FailingReads.end() && failing->second < limit)
    limit = failing->second;
  std::size_t count = limit - open->second.position;
  if (count > size) count = size;
  if (ReadChunk > 0 && count > ReadChunk) count = ReadChunk;
  std::memcpy(buffer, bytes.data() + open->second.position, count);
  open->second.position += count;
  return static_cast<long>(count);
}

// `total` is what the caller has read so far; the answer is 1 only if it equals the size the host
// knows, and -1 for a handle that isn't open.
int PlatformAtEnd(int handle, long total) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  AtEndAsks++;
  auto open = Handles.find(handle);
  if (open == Handles.end()) return -1;
  auto known = KnownSizes.find(open->second.path);
  long size = known != KnownSizes.end()
                  ? known->second
                  : static_cast<long>(Files[open->second.path].size());
  return size >= 0 && size == total ? 1 : 0;
}

void PlatformClose(int handle) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  Handles.erase(handle);
}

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
    // The copy needs room for the closing zero, so a name of 8 bytes is skipped with a buffer of 8
    // and fits in one of 9. Skipped names aren't reported.
    if (entry.first.size() >= size) continue;
    std::memcpy(name, entry.first.c_str(), entry.first.size() + 1);
    *hidden = entry.second;
    return 1;
  }
  return 0;
}

int PlatformEntryIsFile(int handle) {
  auto& listing = Listing[handle];
  const auto& entries = Listings[listing.first];
  // The index already points past the entry last read, hence the 1 taken off below; at 0 nothing
  // has been read and there is no entry to ask about.
  if (listing.second == 0 || listing.second > entries.size()) return 0;
  // Directory and name are joined as they stand, so the path given to AddDirectoryEntry must end
  // in its separator to match a path in Files.
  std::string path = listing.first + entries[listing.second - 1].first;
  return KnownFileKinds && PlatformIsFile(path.c_str()) ? 1 : 0;
}

void PlatformCloseDirectory(int handle) { Listing.erase(handle); }

void* PlatformAllocate(std::size_t size) {
  if (NextAllocationFails()) return nullptr;
  return Take(&ListHeap, size);
}

void* PlatformResize(void* block, std::size_t size) {
  // Fails before the block is looked at, so the caller's block stays live.
  if (NextAllocationFails()) return nullptr;
  return Move(&ListHeap, block, size);
}

void PlatformRelease(void* block) {
  if (block == nullptr) return;
  Drop(&ListHeap, block);
}

// Standard output is a console: every write reaches Output() at once.
int PlatformOutputIsConsole() { return 1; }

int PlatformWrite(int handle, const char* data, std::size_t length) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  if (handle == PLATFORM_STANDARD_OUTPUT) {
    // A refused write leaves no trace in the output or the transcript. FailOutput reaches standard
    // output alone; files being written go on working.
    if (OutputFails) return 0;
    OutputText.append(data, length);
    TranscriptText += "<output>" + std::string(data, length) + "</output>";
    return 1;
  }
  auto written = Writing.find(handle);
  if (written == Writing.end()) return 0;
  FileCallLog.push_back("write " + written->second);
  Files[written->second].append(data, length);
  return 1;
}

void PlatformStatus(const char* path, PlatformFileStatus* status) {
  // PlatformHandleStatus calls this with the lock already held, which is one reason the lock is
  // recursive.
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  status->size = 0;
  // The marks are tested before Files because marked paths have an entry there as well and would
  // otherwise pass for regular files.
  if (Directories.count(path) != 0) {
    status->kind = PLATFORM_DIRECTORY;
  } else if (Specials.count(path) != 0) {
    status->kind = PLATFORM_OTHER;
  } else if (Files.count(path) != 0) {
    status->kind = PLATFORM_REGULAR;
    status->size = static_cast<long long>(Files[path].size());
  } else {
    status->kind = PLATFORM_NOTHING;
  }
}

void PlatformHandleStatus(int handle, PlatformFileStatus* status) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  auto open = Handles.find(handle);
  auto written = Writing.find(handle);
  if (open != Handles.end())
    PlatformStatus(open->second.path.c_str(), status);
  else if (written != Writing.end())
    PlatformStatus(written->second.c_str(), status);
  else
    *status = {PLATFORM_NOTHING, 0};
}

int PlatformMakeTemporary(const char* path, char* name) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  if (TemporaryRefused) return -1;
  std::string made = path;
  std::size_t slash = made.rfind('/');
  // The temporary file goes beside its target: "out/a.d" gives "out/.incsift-1", and "a.d" gives
  // ".incsift-1". The number grows with each call, so names don't repeat within a run.
  made = (slash == std::string::npos ? "" : made.substr(0, slash + 1)) +
         ".incsift-" + std::to_string(++TemporaryFiles);
  // `name` must have room for the length of `path` plus PLATFORM_TEMPORARY_ROOM bytes; refusing an
  // equal length keeps one byte for the closing zero.
  if (made.size() >= std::strlen(path) + PLATFORM_TEMPORARY_ROOM) return -1;
  std::memcpy(name, made.c_str(), made.size() + 1);
  Files[made] = "";
  FileCallLog.push_back("make " + made);
  Writing[NextHandle] = made;
  return NextHandle++;
}

int PlatformOpenForWriting(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  FileCallLog.push_back(std::string("open ") + path);
  // Only special files are opened in place, and what is written is added behind their bytes. The
  // attempt is logged even when refused.
  if (Specials.count(path) == 0) return -1;
  Writing[NextHandle] = path;
  return NextHandle++;
}

int PlatformSync(int handle) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  FileCallLog.push_back("sync " + Writing[handle]);
  return SyncFails ? 0 : 1;
}

int PlatformCloseWritten(int handle) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  FileCallLog.push_back("close " + Writing[handle]);
  // The handle is gone even when the close reports failure, so the caller must not close it again.
  Writing.erase(handle);
  return CloseFails ? 0 : 1;
}

int PlatformRename(const char* from, const char* to) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  FileCallLog.push_back(std::string("rename ") + from + " " + to);
  // On failure both files stay as they were. On success the target's old bytes are replaced whole.
  if (RenameFails || Files.count(from) == 0) return 0;
  Files[to] = Files[from];
  Files.erase(from);
  return 1;
}

void PlatformRemove(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(FilesLock);
  FileCallLog.push_back(std::string("remove ") + path);
  Files.erase(path);
}

void PlatformWriteError(const char* data, std::size_t length) {
  ErrorText.append(data, length);
  TranscriptText += "<error>" + std::string(data, length) + "</error>";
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
    // Leaves the countdown at 1, so the next call brings it to 0 again and fails as well. With
    // `nth` 2 and `after` set, call 1 succeeds and calls 2, 3 and on fail, until Reset or a new
    // setting.
    if (MemoFailAfter) MemoFailAt = 1;
    return nullptr;
  }
  return Move(&MemoHeap, block, size);
}

void MemoRelease(void* block) {
  if (block == nullptr) return;
  Drop(&MemoHeap, block);
}

int PlatformFindsDosNames() { return FindsDosNames ? 1 : 0; }

void* AheadResize(void* block, std::size_t size) {
  return SharedResize(&AheadHeap, block, size);
}

void AheadRelease(void* block) {
  if (block != nullptr) SharedDrop(&AheadHeap, block);
}

namespace {

void* JobResize(void* block, std::size_t size) {
  return SharedResize(&JobHeap, block, size);
}

void JobRelease(void* block) {
  if (block != nullptr) SharedDrop(&JobHeap, block);
}

}  // namespace

// The rule jobs reach their heap through this pair of functions. It works as the heap of reading
// ahead does, but with its own mark, so a block released to the wrong one of the two is noticed.
const Heap JOB_HEAP = {JobResize, JobRelease};
