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

// Tells the processor that the calling thread waits on memory another
// thread writes, between two looks at it; nothing where the host has no
// such hint.
inline void PlatformPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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

// Writing: standard output, and the files made or opened for writing
// below, through handles; PLATFORM_STANDARD_OUTPUT is standard output's.
// The output's policy (its buffer, the output file that replaces FILE only
// when changed) is written above the host, in base/output.h.
const int PLATFORM_STANDARD_OUTPUT = -3;

// Whether standard output is a console, where each write must reach it
// before the call returns; 0 for a file or a pipe.
int PlatformOutputIsConsole();

// Writes all `length` bytes to `handle`. Returns 1, or 0 when any part could
// not be written. On Windows each LF is written as CR LF.
int PlatformWrite(int handle, const char* data, std::size_t length);

enum PlatformFileKind {
  PLATFORM_NOTHING = 0,  // no such file, or it cannot be looked at
  PLATFORM_REGULAR = 1,
  PLATFORM_DIRECTORY = 2,
  PLATFORM_OTHER = 3  // a device, a FIFO, a socket
};

struct PlatformFileStatus {
  PlatformFileKind kind;
  long long size;  // of a regular file
};

// The status of what `path` names, following links.
void PlatformStatus(const char* path, PlatformFileStatus* status);

// The status of the file of `handle`, one from PlatformOpen or
// PlatformMakeTemporary.
void PlatformHandleStatus(int handle, PlatformFileStatus* status);

// The room a temporary file's name takes beyond the length of `path`.
const std::size_t PLATFORM_TEMPORARY_ROOM = 32;

// Makes a new, empty file for writing in the directory of `path` (the
// directory as `path` names it, before its last separator), under a name of
// its own that starts with a dot where that hides it, and stores that name
// in `name`, which has room for strlen(path) + PLATFORM_TEMPORARY_ROOM
// bytes. The file takes on the mode of the regular file that `path` names
// (on Windows its hidden, system, archive and not-indexed attributes), or
// that of a file made anew where it names nothing. Returns a handle >= 0,
// or -1 with nothing made.
int PlatformMakeTemporary(const char* path, char* name);

// Opens `path`, which names something that is no regular file (a device,
// a FIFO), for writing; waits for a FIFO's reader. Never makes a file, nor
// opens a regular one that took the place of what `path` named. Returns a
// handle >= 0, or -1.
int PlatformOpenForWriting(const char* path);

// Writes out to the disk what was written to `handle`, one from
// PlatformMakeTemporary. Returns 1, or 0.
int PlatformSync(int handle);

// Ends the use of a handle for writing. Returns 1, or 0 when what was
// written may not have reached the file.
int PlatformCloseWritten(int handle);

// Puts the file `from` in the place of `to` in one call, replacing what
// `to` names. Returns 1, or 0 with both as they were.
int PlatformRename(const char* from, const char* to);

// Removes the file `path`; failures are ignored.
void PlatformRemove(const char* path);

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
