#include "text_file.h"

#include "messages.h"
#include "platform.h"

namespace {

const unsigned char CTRL_Z = 26;

// Fetches the next block. Returns 0 when there is no more data.
int Refill(TextFile* file) {
  if (file->ended) return 0;
  long count = PlatformRead(file->handle, file->block, TEXT_BLOCK_SIZE);
  if (count <= 0) {
    file->ended = 1;
    return 0;
  }
  file->next = 0;
  file->end = static_cast<std::size_t>(count);
  return 1;
}

// The next raw byte without taking it, or -1 at the end of the data. The
// data ends at the first Ctrl-Z, before CR LF pairs are folded.
inline int PeekRaw(TextFile* file) {
  if (file->next == file->end && !Refill(file)) return -1;
  unsigned char c = static_cast<unsigned char>(file->block[file->next]);
  if (c == CTRL_Z) {
    file->ended = 1;
    file->next = file->end;
    return -1;
  }
  return c;
}

// The next character as text mode delivers it, or -1 at the end.
inline int NextChar(TextFile* file) {
  int c = PeekRaw(file);
  if (c < 0) return -1;
  file->next++;
  if (c == '\r' && PeekRaw(file) == '\n') {
    file->next++;
    return '\n';
  }
  return c;
}

}  // namespace

int OpenTextFile(TextFile* file, const char* path) {
  file->path = path;
  file->lineNumber = 0;
  file->handle = PlatformOpen(path);
  file->next = 0;
  file->end = 0;
  file->ended = 0;
  return file->handle >= 0 ? 1 : 0;
}

void CloseTextFile(TextFile* file) {
  PlatformClose(file->handle);
  file->handle = -1;
}

LineResult ReadTextLine(TextFile* file, char* line) {
  std::size_t taken = 0;
  while (taken < LINE_BUFFER_SIZE - 1) {
    int c = NextChar(file);
    if (c < 0) break;
    line[taken++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (taken == 0) return LINE_END;
  line[taken] = '\0';
  // The read is measured by what it took, not by where a NUL stands in it.
  bool filled = taken == LINE_BUFFER_SIZE - 1 && line[taken - 1] != '\n';
  int found = StripLineEnd(line);
  return filled && !found ? LINE_TOO_LONG : LINE_OK;
}

LineResult ReadCountedLine(TextFile* file, char* line) {
  LineResult result = ReadTextLine(file, line);
  if (result == LINE_END) return result;
  file->lineNumber++;
  if (result == LINE_TOO_LONG)
    ReportLineTooLong(file->path, static_cast<long>(file->lineNumber));
  return result;
}

int StripLineEnd(char* line) {
  for (char* p = line; *p; p++) {
    if (*p == '\r' || *p == '\n') {
      *p = '\0';
      return 1;
    }
  }
  return 0;
}
