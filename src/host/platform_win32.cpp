// The host layer for Windows consoles. The console shell hands the program
// one raw command line and expands no wildcards, so the start-up builds the
// argument vector itself. Standard output and standard error are text
// streams: each LF written becomes CR LF.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/platform.h"

// The C runtime's own wildcard expansion follows other rules; ours does it.
// The runtime reads this; nothing writes it.
extern "C" {
int _dowildcard = 0;
}

namespace {

const int HANDLE_LIMIT = 128;
const int DIRECTORY_LIMIT = 8;

struct Directory {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data;
  bool pending = false;  // `data` holds an entry not yet handed out
};

// The host's state, for the life of the process, changed by the walk's
// thread alone (this host reads nothing ahead): the files open, by handle,
// the directories being listed, and the argument vector the start-up built.
struct Win32State {
  HANDLE files[HANDLE_LIMIT] = {};
  Directory directories[DIRECTORY_LIMIT];
  std::vector<std::string> arguments;
  std::vector<char*> argumentPointers;
};

Win32State State;

int WriteAll(HANDLE handle, const char* data, std::size_t length) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;
  while (length > 0) {
    DWORD done = 0;
    DWORD chunk = length > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length);
    if (!WriteFile(handle, data, chunk, &done, nullptr) || done == 0) return 0;
    data += done;
    length -= done;
  }
  return 1;
}

// Writes `data` with each LF as CR LF to `handle`, a piece at a time.
// Returns 0 when any piece could not be written.
int WriteTranslated(HANDLE handle, const char* data, std::size_t length) {
  char piece[8192];
  std::size_t fill = 0;
  int written = 1;
  for (std::size_t i = 0; i < length; i++) {
    if (fill + 2 > sizeof piece) {
      written &= WriteAll(handle, piece, fill);
      fill = 0;
    }
    if (data[i] == '\n') piece[fill++] = '\r';
    piece[fill++] = data[i];
  }
  if (fill > 0) written &= WriteAll(handle, piece, fill);
  return written;
}

// A free place in the table of handles, or -1.
int FreeHandle() {
  for (int handle = 0; handle < HANDLE_LIMIT; handle++)
    if (State.files[handle] == nullptr) return handle;
  return -1;
}

// Whether `path` names one of the devices that DOS gave a file name: its
// base (what stands before the first '.' of its last component, blanks at
// its end left out) is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in
// any case and in any directory. Windows opens the device for such a name,
// where a read may wait for ever (a serial port) or for the user (the
// console): it is never opened, as a file that cannot be opened is not.
bool NamesDevice(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  if (base == path && base[0] != '\0' && base[1] == ':') base += 2;  // c:aux
  std::size_t length = 0;
  while (base[length] != '\0' && base[length] != '.' && base[length] != ':')
    length++;
  while (length > 0 && base[length - 1] == ' ') length--;
  if (length != 3 && length != 4) return false;
  char name[4];
  for (std::size_t i = 0; i < length; i++) {
    char c = base[i];
    name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (length == 3)
    return std::memcmp(name, "CON", 3) == 0 ||
           std::memcmp(name, "PRN", 3) == 0 ||
           std::memcmp(name, "AUX", 3) == 0 || std::memcmp(name, "NUL", 3) == 0;
  return (std::memcmp(name, "COM", 3) == 0 ||
          std::memcmp(name, "LPT", 3) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace

void PlatformStartUp(int* argc, char*** argv) {
  State.arguments = BuildArgumentVector(GetCommandLineA());
  for (std::string& argument : State.arguments)
    State.argumentPointers.push_back(&argument[0]);
  State.argumentPointers.push_back(nullptr);
  *argc = static_cast<int>(State.arguments.size());
  *argv = State.argumentPointers.data();
}

namespace {

// Opens the existing `path` for `access` into a free place of the table.
// Returns the handle, or -1.
int OpenExisting(const char* path, DWORD access) {
  int handle = FreeHandle();
  if (handle < 0) return -1;
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
  HANDLE file =
      CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  State.files[handle] = file;
  return handle;
}

}  // namespace

int PlatformOpen(const char* path) {
  if (NamesDevice(path)) return -1;
  return OpenExisting(path, GENERIC_READ);
}

// Windows reads nothing ahead.
int PlatformOpenAhead(const char*, std::size_t, long*) { return -1; }

void PlatformCloseAhead(int) {}

void PlatformRoomForReaders(int) {}

int PlatformProcessors() { return 1; }

int PlatformCurrentProcessor() { return -1; }

void PlatformKeepOffProcessor(int) {}

void PlatformOwnHandles() {}

int PlatformIsFile(const char* path) {
  if (NamesDevice(path)) return 0;
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
             ? 1
             : 0;
}

long PlatformRead(int handle, char* buffer, std::size_t size) {
  DWORD done = 0;
  DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  if (!ReadFile(State.files[handle], buffer, chunk, &done, nullptr)) {
    // A pipe whose writer has gone is at its end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(done);
}

// Every file is read to the end the host reports.
int PlatformAtEnd(int, long) { return 0; }

void PlatformClose(int handle) {
  CloseHandle(State.files[handle]);
  State.files[handle] = nullptr;
}

void* PlatformAllocate(std::size_t size) { return std::malloc(size); }

void* PlatformResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void PlatformRelease(void* block) { std::free(block); }

int PlatformOutputIsConsole() {
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR ? 1 : 0;
}

int PlatformWrite(int handle, const char* data, std::size_t length) {
  return WriteTranslated(handle == PLATFORM_STANDARD_OUTPUT
                             ? GetStdHandle(STD_OUTPUT_HANDLE)
                             : State.files[handle],
                         data, length);
}

void PlatformStatus(const char* path, PlatformFileStatus* status) {
  status->size = 0;
  DWORD attributes = GetFileAttributesA(path);
  if (NamesDevice(path)) {
    status->kind = PLATFORM_OTHER;
  } else if (attributes == INVALID_FILE_ATTRIBUTES) {
    status->kind = PLATFORM_NOTHING;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status->kind = PLATFORM_DIRECTORY;
  } else {
    status->kind = PLATFORM_REGULAR;
  }
}

void PlatformHandleStatus(int handle, PlatformFileStatus* status) {
  LARGE_INTEGER size;
  status->kind = PLATFORM_NOTHING;
  status->size = 0;
  if (GetFileType(State.files[handle]) != FILE_TYPE_DISK) {
    status->kind = PLATFORM_OTHER;
  } else if (GetFileSizeEx(State.files[handle], &size)) {
    status->kind = PLATFORM_REGULAR;
    status->size = size.QuadPart;
  }
}

int PlatformMakeTemporary(const char* path, char* name) {
  int handle = FreeHandle();
  if (handle < 0) return -1;
  std::string directory = path;
  std::size_t cut = directory.find_last_of("\\/:");
  directory = cut == std::string::npos ? "." : directory.substr(0, cut + 1);
  char made[MAX_PATH];
  if (GetTempFileNameA(directory.c_str(), "isf", 0, made) == 0) return -1;
  // Read again, by its name, to be compared with the file it replaces.
  HANDLE file =
      CreateFileA(made, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::size_t length = std::strlen(made);
  const DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD attributes = GetFileAttributesA(path);
  DWORD kept = attributes != INVALID_FILE_ATTRIBUTES ? attributes & KEPT : 0;
  if (file == INVALID_HANDLE_VALUE ||
      length >= std::strlen(path) + PLATFORM_TEMPORARY_ROOM ||
      (kept != 0 && !SetFileAttributesA(made, kept))) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileA(made);
    return -1;
  }
  std::memcpy(name, made, length + 1);
  State.files[handle] = file;
  return handle;
}

int PlatformOpenForWriting(const char* path) {
  int handle = OpenExisting(path, GENERIC_WRITE);
  if (handle >= 0 && GetFileType(State.files[handle]) == FILE_TYPE_DISK) {
    PlatformCloseWritten(handle);
    return -1;
  }
  return handle;
}

int PlatformSync(int handle) {
  return FlushFileBuffers(State.files[handle]) ? 1 : 0;
}

int PlatformCloseWritten(int handle) {
  BOOL closed = CloseHandle(State.files[handle]);
  State.files[handle] = nullptr;
  return closed ? 1 : 0;
}

int PlatformRename(const char* from, const char* to) {
  return MoveFileExA(from, to,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 1
             : 0;
}

void PlatformRemove(const char* path) { DeleteFileA(path); }

void PlatformWriteError(const char* data, std::size_t length) {
  WriteTranslated(GetStdHandle(STD_ERROR_HANDLE), data, length);
}

int PlatformOpenDirectory(const char* path) {
  for (int handle = 0; handle < DIRECTORY_LIMIT; handle++) {
    Directory& directory = State.directories[handle];
    if (directory.find != INVALID_HANDLE_VALUE) continue;
    std::string pattern = std::string(path) + "*";
    directory.find = FindFirstFileA(pattern.c_str(), &directory.data);
    if (directory.find == INVALID_HANDLE_VALUE) return -1;
    directory.pending = true;
    return handle;
  }
  return -1;
}

int PlatformReadDirectory(int handle, char* name, std::size_t size,
                          int* hidden) {
  Directory& directory = State.directories[handle];
  for (;;) {
    if (!directory.pending && !FindNextFileA(directory.find, &directory.data))
      return 0;
    directory.pending = false;
    std::size_t length = std::strlen(directory.data.cFileName);
    if (length >= size) continue;
    std::memcpy(name, directory.data.cFileName, length + 1);
    *hidden = (directory.data.dwFileAttributes &
               (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    return 1;
  }
}

// Not asked for on this host, which finds names itself.
int PlatformEntryIsFile(int) { return 0; }

void PlatformCloseDirectory(int handle) {
  FindClose(State.directories[handle].find);
  State.directories[handle].find = INVALID_HANDLE_VALUE;
}

int PlatformFindsDosNames() { return 1; }

void PlatformAbort() {
  // At once: nothing buffered is written out.
  TerminateProcess(GetCurrentProcess(), 3);
  std::abort();
}
