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
extern "C" {
int _dowildcard = 0;
}

namespace {

const std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;
const int HANDLE_LIMIT = 128;
const int DIRECTORY_LIMIT = 8;

char OutputBuffer[OUTPUT_BUFFER_SIZE];
std::size_t OutputFill = 0;
int OutputMode = -1;  // -1 not known yet, 0 buffered, 1 console
int OutputFailed = 0;
HANDLE OutputFile = nullptr;  // the new output file; null: standard output

HANDLE Files[HANDLE_LIMIT];

struct Directory {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data;
  bool pending = false;  // `data` holds an entry not yet handed out
};
Directory Directories[DIRECTORY_LIMIT];

std::vector<std::string> Arguments;
std::vector<char*> ArgumentPointers;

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

HANDLE OutputHandle() {
  return OutputFile != nullptr ? OutputFile : GetStdHandle(STD_OUTPUT_HANDLE);
}

void DrainOutput() {
  if (OutputFill > 0 && !WriteAll(OutputHandle(), OutputBuffer, OutputFill))
    OutputFailed = 1;
  OutputFill = 0;
}

// Writes `data` with each LF as CR LF to `sink`, a small piece at a time.
template <typename Sink>
void Translate(const char* data, std::size_t length, Sink sink) {
  char piece[512];
  std::size_t fill = 0;
  for (std::size_t i = 0; i < length; i++) {
    if (fill + 2 > sizeof piece) {
      sink(piece, fill);
      fill = 0;
    }
    if (data[i] == '\n') piece[fill++] = '\r';
    piece[fill++] = data[i];
  }
  if (fill > 0) sink(piece, fill);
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
  Arguments = BuildArgumentVector(GetCommandLineA());
  for (std::string& argument : Arguments)
    ArgumentPointers.push_back(&argument[0]);
  ArgumentPointers.push_back(nullptr);
  *argc = static_cast<int>(Arguments.size());
  *argv = ArgumentPointers.data();
}

int PlatformOpen(const char* path) {
  if (NamesDevice(path)) return -1;
  for (int handle = 0; handle < HANDLE_LIMIT; handle++) {
    if (Files[handle] != nullptr) continue;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    Files[handle] = file;
    return handle;
  }
  return -1;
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
  if (!ReadFile(Files[handle], buffer, chunk, &done, nullptr)) {
    // A pipe whose writer has gone is at its end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(done);
}

// Every file is read to the end the host reports.
int PlatformAtEnd(int, long) { return 0; }

void PlatformClose(int handle) {
  CloseHandle(Files[handle]);
  Files[handle] = nullptr;
}

void* PlatformAllocate(std::size_t size) { return std::malloc(size); }

void* PlatformResize(void* block, std::size_t size) {
  return std::realloc(block, size);
}

void PlatformRelease(void* block) { std::free(block); }

void PlatformWriteOutput(const char* data, std::size_t length) {
  if (OutputMode < 0) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    OutputMode = GetFileType(out) == FILE_TYPE_CHAR ? 1 : 0;
  }
  Translate(data, length, [](const char* piece, std::size_t size) {
    if (OutputMode == 1) {
      if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), piece, size))
        OutputFailed = 1;
      return;
    }
    if (size > OUTPUT_BUFFER_SIZE - OutputFill) DrainOutput();
    std::memcpy(OutputBuffer + OutputFill, piece, size);
    OutputFill += size;
  });
}

namespace {

// While an output file is open: what the writes to standard output met
// before it, the file it is to replace and the new file beside that.
int StdoutFailed = 0;
std::string OutputPath, NewPath;
// The attributes of the file the new one is to replace that it takes on.
DWORD KeptAttributes = 0;

// Reads up to `size` bytes, fewer only at the end; -1 on an error.
long ReadFully(HANDLE file, char* buffer, DWORD size) {
  DWORD have = 0;
  while (have < size) {
    DWORD done = 0;
    if (!ReadFile(file, buffer + have, size - have, &done, nullptr)) return -1;
    if (done == 0) break;
    have += done;
  }
  return static_cast<long>(have);
}

// Whether the file `path` holds exactly the bytes of the file `file`.
int HoldsSameBytes(const char* path, HANDLE file) {
  HANDLE old = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER mine, theirs, start;
  start.QuadPart = 0;
  int same = GetFileSizeEx(file, &mine) && GetFileSizeEx(old, &theirs) &&
             mine.QuadPart == theirs.QuadPart &&
             SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  static char left[OUTPUT_BUFFER_SIZE], right[OUTPUT_BUFFER_SIZE];
  while (same) {
    long got = ReadFully(file, left, sizeof left);
    long had = ReadFully(old, right, sizeof right);
    same = got >= 0 && got == had &&
           std::memcmp(left, right, static_cast<std::size_t>(got)) == 0;
    if (got < static_cast<long>(sizeof left)) break;
  }
  CloseHandle(old);
  return same;
}

// Back to standard output, with the new file closed and, unless it has
// taken its place, removed.
void DropOutputFile() {
  if (OutputFile != nullptr) CloseHandle(OutputFile);
  if (!NewPath.empty()) DeleteFileA(NewPath.c_str());
  OutputFile = nullptr;
  OutputPath.clear();
  NewPath.clear();
  OutputFill = 0;
  OutputMode = -1;
  OutputFailed = StdoutFailed;
}

}  // namespace

int PlatformFlushOutput() {
  if (OutputFile != nullptr) return StdoutFailed ? 0 : 1;
  DrainOutput();
  return OutputFailed ? 0 : 1;
}

int PlatformBeginOutputFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (OutputFile != nullptr || (attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
    return 0;
  // The new file goes into the same directory, so that one move puts it in
  // the place of `path`.
  std::string directory = path;
  std::size_t cut = directory.find_last_of("\\/:");
  directory = cut == std::string::npos ? "." : directory.substr(0, cut + 1);
  char name[MAX_PATH];
  if (GetTempFileNameA(directory.c_str(), "isf", 0, name) == 0) return 0;
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(name);
    return 0;
  }
  DrainOutput();
  StdoutFailed = OutputFailed;
  OutputFailed = 0;
  OutputFile = file;
  OutputMode = 0;
  OutputPath = path;
  NewPath = name;
  const DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  KeptAttributes =
      attributes != INVALID_FILE_ATTRIBUTES ? attributes & KEPT : 0;
  return 1;
}

int PlatformEndOutputFile(int keep) {
  if (OutputFile == nullptr) return PLATFORM_OUTPUT_DONE;
  int result = PLATFORM_OUTPUT_DONE;
  if (keep) {
    DrainOutput();
    if (OutputFailed || !FlushFileBuffers(OutputFile)) {
      result = PLATFORM_OUTPUT_WRITE_FAILED;
    } else if (!HoldsSameBytes(OutputPath.c_str(), OutputFile)) {
      BOOL closed = CloseHandle(OutputFile);
      OutputFile = nullptr;
      if (!closed || (KeptAttributes != 0 &&
                      !SetFileAttributesA(NewPath.c_str(), KeptAttributes))) {
        result = PLATFORM_OUTPUT_WRITE_FAILED;
      } else if (!MoveFileExA(
                     NewPath.c_str(), OutputPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = PLATFORM_OUTPUT_REPLACE_FAILED;
      } else {
        NewPath.clear();
      }
    }
  }
  DropOutputFile();
  return result;
}

void PlatformWriteError(const char* data, std::size_t length) {
  Translate(data, length, [](const char* piece, std::size_t size) {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), piece, size);
  });
}

int PlatformOpenDirectory(const char* path) {
  for (int handle = 0; handle < DIRECTORY_LIMIT; handle++) {
    Directory& directory = Directories[handle];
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
  Directory& directory = Directories[handle];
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
  FindClose(Directories[handle].find);
  Directories[handle].find = INVALID_HANDLE_VALUE;
}

int PlatformFindsDosNames() { return 1; }

void PlatformAbort() {
  // At once: nothing buffered is written out.
  TerminateProcess(GetCurrentProcess(), 3);
  std::abort();
}
