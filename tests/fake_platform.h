// An in-memory host for the unit tests: files and directories in a map,
// captured standard streams, a log of opens and four heaps (the list's,
// the memo's, reading ahead's and the rule jobs') that fail on request.
// Linked in place of the real platform layer and the memo's, reading
// ahead's and the rule jobs' heaps. The heaps are strict: a resize always
// moves the block, a released block is filled, and a write beyond a block's
// end is found (HeapDamage); a test that leaves a block of any heap live at
// its end, once the program's modules are released, fails (heap_check.cpp).
#ifndef INCSIFT_TESTS_FAKE_PLATFORM_H
#define INCSIFT_TESTS_FAKE_PLATFORM_H

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// Forgets every file, stream, log and failure; open handles become invalid.
// The heaps' live blocks stay live.
void Reset();

void AddFile(const std::string& path, const std::string& bytes);

// Lists `name` as an entry of the directory `directory` ("" for the current
// one), hidden (or system) or not. Listing order is the order of the calls.
void AddDirectoryEntry(const std::string& directory, const std::string& name,
                       bool hidden = false);

// Hands out at most `bytes` per read (0: as many as asked for), so that a
// test can place block boundaries where it likes.
void SetReadChunk(std::size_t bytes);

// Makes every PlatformOpen wait `pause` first, so that the readers ahead
// get ahead of the walk; none until Reset.
void PauseWalkOpens(std::chrono::microseconds pause);

// Makes every read of `path` fail after `good_bytes` have been delivered.
void FailReadsAfter(const std::string& path, std::size_t good_bytes);

// Makes `path` open as a directory does where the open cannot tell: its
// first read returns PLATFORM_NOT_A_FILE.
void AddOpenableDirectory(const std::string& path);

// Makes the host take `size` as the end of `path` when asked whether a read
// was at the end (-1: cannot tell), as if the file changed after it was
// opened. Otherwise the end is that of its bytes.
void SetKnownSize(const std::string& path, long size);

// Makes PlatformOpenAhead tell `size` as the size of `path`, and hold that
// to its limit, as if the file changed between its status and its reads;
// otherwise it tells the size of its bytes.
void SetAheadSize(const std::string& path, std::size_t size);

// Makes `path` a file that is not regular (a FIFO, a device): the walk
// opens and reads it as any other, reading ahead never opens it.
void AddSpecialFile(const std::string& path, const std::string& bytes);

// The processors the host says the process may use; 1 until Reset.
void SetProcessors(int count);

// The readers that the last PlatformRoomForReaders since Reset made room
// for (-1: none asked), and the files then opened ahead so far.
int RoomForReaders();
std::size_t OpenedAheadWhenRoomWasMade();

// The processors that PlatformKeepOffProcessor was given since Reset, in the
// order of the calls, and whether the tests' own thread called it. The fake
// host says the tests' own thread runs on processor 5, and each other
// thread on one of its own from 6 on, in the order they first ask.
std::vector<int> ProcessorsKeptOff();
bool KeptOffByTheWalk();

// How many threads other than the tests' own asked for handles of their own
// (PlatformOwnHandles) since Reset, and whether the tests' own thread did.
std::size_t ThreadsWithOwnHandles();
bool OwnHandlesAskedByTheWalk();

// Reads made since Reset, those that hit the end of the file included, and
// how often the host was asked whether a read was at the end.
long ReadCount();
long AtEndCount();

// What the program wrote so far.
const std::string& Output();
const std::string& Errors();
// Both, in the order written, each write marked as "<output>...</output>"
// or "<error>...</error>": where a real host buffers the output, the pieces
// decide where it is written out among the messages.
const std::string& Transcript();
// Each open (or try) of a file that is not regular (AddSpecialFile), with
// the size of the transcript at that moment.
std::vector<std::pair<std::string, std::size_t>> SpecialOpens();

// Whether the host finds names as DOS does (PlatformFindsDosNames); no
// until Reset says so.
void SetFindsDosNames(bool finds);

// Whether a listing tells a file from other entries (PlatformEntryIsFile);
// no until Reset says so.
void SetListingsKnowFiles(bool know);

// Makes every write to standard output fail.
void FailOutput();

// Files written: a temporary file is refused (the directory cannot be
// written), every sync fails, every close of a file written (it is closed
// all the same), or every rename. Whether a file is open for
// writing now. The calls made on files written since Reset, in order, each
// as its name and its paths ("make d/.incsift-1", "open d/fifo", "write
// d/.incsift-1", "sync d/.incsift-1", "close d/.incsift-1", "rename
// d/.incsift-1 d/x", "remove d/.incsift-1"). Standard output is a
// console: what is written to it reaches Output() at once. A special file
// (AddSpecialFile) opens for writing, and takes what is written to it.
void RefuseOutputFile();
void FailSync();
void FailRename();
void FailCloseWritten();
bool OutputFileOpen();
std::vector<std::string> FileCalls();
// The bytes of the file `path`, or "(none)".
std::string FileBytes(const std::string& path);

// Makes the `nth` allocation or resize from now fail (1: the next one).
void FailAllocation(int nth);
// Allocations and resizes made since Reset.
long AllocationCount();
// Blocks allocated and not released.
long LiveBlocks();

// The memo's heap, kept apart from the list's: makes its `nth` resize from
// now fail (1: the next one), and with `after` every one behind it too.
void FailMemoAllocation(int nth, bool after = false);
// Memo resizes made since Reset, and its blocks not released.
long MemoAllocationCount();
long MemoLiveBlocks();

// The heap of reading ahead, apart from both, used from the readers'
// threads too: makes its `nth` resize from now fail (1: the next one), and
// with `after` every one behind it too. Its resizes since Reset, and its
// blocks not released.
void FailAheadAllocation(long nth, bool after = false);
long AheadAllocationCount();
long AheadLiveBlocks();

// The heap of the rule jobs, apart from the rest, used from the workers'
// threads too: makes its `nth` resize from now fail (1: the next one), and
// with `after` every one behind it too; or every resize on a thread other
// than the tests' own, the walk's. Its resizes since Reset, and its blocks
// not released.
void FailJobAllocation(long nth, bool after = false);
void FailJobAllocationsOffTheWalk();
long JobAllocationCount();
long JobLiveBlocks();

// What went wrong in any heap since it was last asked (a block written
// beyond its end, released twice or not handed out), one line each; empty
// when nothing did.
std::string HeapDamage();

// Every path opened (or tried) by PlatformOpen, in order; a copy, since
// reading ahead may run meanwhile.
std::vector<std::string> Opens();
// The paths opened by PlatformOpenAhead (the open succeeded), in order.
std::vector<std::string> AheadOpens();
// The paths opened by PlatformOpenAhead on the tests' own thread, the
// walk's, in order.
std::vector<std::string> AheadOpensByTheWalk();
// From now on PlatformOpenAhead, asked for `path` on a thread of reading
// ahead, waits there until ReleaseHeldOpen(path); HeldOpensNow says how
// many wait.
void HoldAheadOpen(const std::string& path);
int HeldOpensNow();
void ReleaseHeldOpen(const std::string& path);
// Handles from PlatformOpenAhead not closed yet, and the most at once.
int AheadOpenNow();
int MostAheadAtOnce();
// Every directory listed (or tried), in order.
const std::vector<std::string>& DirectoryOpens();
// The most files open at the same time since Reset.
int MostOpenAtOnce();
int OpenNow();

}  // namespace fake

#endif
