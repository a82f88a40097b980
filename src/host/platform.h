// The few host services incsift needs. Nothing outside the platform files
// knows which host it runs on: the program links platform_posix.cpp or, on
// Windows, platform_win32.cpp; the unit tests link an in-memory fake with
// the same contract.
#ifndef INCSIFT_PLATFORM_H
#define INCSIFT_PLATFORM_H

#include <cstddef>

// Prepares the process before the entry runs and hands it the argument
// vector, split and expanded as the entry expects it.
void PlatformStartUp(int* argc, char*** argv);

// Opens `path` read-only as a byte stream. Returns a handle >= 0, or -1 when
// the file cannot be opened. A directory counts as a file that cannot be
// opened; where telling one would cost the host a call of its own, the
// open hands out a handle for it and the first PlatformRead says
// PLATFORM_NOT_A_FILE. So does a name that the host keeps for a device (on
// Windows CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 before the
// first '.', in any directory): it is never opened.
int PlatformOpen(const char* path);

// Whether `path` names something that exists and is no directory, which
// PlatformOpen can be expected to open; cheaper than opening it.
int PlatformIsFile(const char* path);

const long PLATFORM_NOT_A_FILE = -2;

// Reads at most `size` bytes into `buffer`. Returns the number of bytes read,
// 0 at the end of the file, -1 on a read error, or PLATFORM_NOT_A_FILE from
// the first read of a directory. A read waits for data that is still to
// come (from a FIFO's writer, say).
long PlatformRead(int handle, char* buffer, std::size_t size);

// Whether the host knows that the file of `handle` ends where its reads
// have come to, after `total` bytes from its start: 1 for a regular file of
// that size. 0 when it does not know, and the reads go on to the end they
// report; the next read then starts where it would have. -1 when the file
// can no longer be read, as after a read error. Cheaper than a read that
// only finds the end. The file may change meanwhile: a size is only a hint.
int PlatformAtEnd(int handle, long total);

// Ends the use of `handle`. The host may release a regular file that was
// read to its end later, together with others; anything else at once.
void PlatformClose(int handle);

// Reading ahead (read_ahead.h), which may call these three and PlatformRead
// on a handle of its own from any thread. PlatformOpenAhead opens `path`
// only when it is a regular file of at most `limit` bytes, and tells its
// size: a FIFO, a device, a larger file or anything else is not opened at
// all, nor a file that turns into one
// between the look and the open; nor is anything once the walk has run
// short of handles (an open of its own failed for the limit), since the
// handles ahead are then handed back to it for the rest of the run. The
// open never waits. Returns a handle >= 0, or -1.
int PlatformOpenAhead(const char* path, std::size_t limit, long* size);

// Ends the use of a handle from PlatformOpenAhead, at once.
void PlatformCloseAhead(int handle);

// Called by the walk before the first reader starts: makes room at once for
// the handles that the walk and `readers` readers may hold together, where
// the host's table of handles would otherwise grow while the threads share
// it (a growth that then waits for every processor, for milliseconds).
void PlatformRoomForReaders(int readers);

// The processors this process may run on, at least 1; 1 where the host
// reads nothing ahead.
int PlatformProcessors();

// The processor the calling thread runs on now, or -1 where the host does
// not say.
int PlatformCurrentProcessor();

// Keeps the calling thread, and the threads it starts from then on, off
// `processor` (one that PlatformCurrentProcessor gave), where the process
// may run on others; with -1, or on a host that cannot, does nothing.
void PlatformKeepOffProcessor(int processor);

// Called by each reader ahead as it starts: gives the calling thread a table
// of handles of its own, which keeps the standard streams, where the host
// can; so that the readers' opens and closes neither wait for the walk's nor
// take room in its table. Elsewhere does nothing.
void PlatformOwnHandles();

// The heap. Allocate and Resize return null when the memory is not there; a
// failed Resize leaves the old block as it was.
void* PlatformAllocate(std::size_t size);
void* PlatformResize(void* block, std::size_t size);
void PlatformRelease(void* block);

// Standard output. To a file or pipe the bytes are buffered and written in
// large blocks; to a console each call reaches it before it returns.
void PlatformWriteOutput(const char* data, std::size_t length);

// Writes out what standard output still buffers. Returns 1 when every write
// to standard output so far has succeeded, 0 when any has failed. While an
// output file is open it writes out nothing and answers for the writes to
// standard output before it.
int PlatformFlushOutput();

// The output file. From PlatformBeginOutputFile on, standard output goes
// to a new file made in the directory of `path` (what standard output
// buffered before is written out first), until PlatformEndOutputFile.
// Returns 1, or 0 when the new file cannot be made or `path` names
// something that is not a regular file (a directory, say), with nothing
// made.
int PlatformBeginOutputFile(const char* path);

const int PLATFORM_OUTPUT_DONE = 0;
const int PLATFORM_OUTPUT_WRITE_FAILED = 1;    // a write failed
const int PLATFORM_OUTPUT_REPLACE_FAILED = 2;  // the new file could not
                                               // take the place of `path`

// Ends the output file; standard output is the program's own again. With
// `keep` 1 the new file, written out whole, takes the place of `path` in one
// call, with the mode of the file it replaces (on Windows its hidden, system
// and archive attributes); when it holds the bytes that
// `path` holds, `path` is left untouched instead. With `keep` 0, or when
// anything fails, `path` is left as it was. The new file is removed in
// every case but the replace. Returns PLATFORM_OUTPUT_DONE or what failed.
int PlatformEndOutputFile(int keep);

// Standard error, unbuffered. Failures are ignored.
void PlatformWriteError(const char* data, std::size_t length);

// Lists the directory `path` ("" for the current one). Returns a handle >= 0,
// or -1 when it cannot be listed.
int PlatformOpenDirectory(const char* path);

// Stores the next entry's name, zero-terminated, in `name` (room for `size`
// bytes; longer names are passed over) and sets `hidden` when the file
// system marks the entry hidden or system. Returns 1, or 0 when no entry is
// left.
int PlatformReadDirectory(int handle, char* name, std::size_t size,
                          int* hidden);

// Whether the host knows the entry that PlatformReadDirectory last stored
// for `handle` to be a file: 1 for a regular file, 0 when it is something
// else or the host cannot tell without asking.
int PlatformEntryIsFile(int handle);

void PlatformCloseDirectory(int handle);

// Whether the host's file system finds names as DOS does already: letters
// match in either case and '\' separates directories. --dos-names then only
// looks a name up for its spelling on disk.
int PlatformFindsDosNames();

// Ends the program at once, abnormally, without writing out what standard
// output still buffers.
[[noreturn]] void PlatformAbort();

#endif
