#include "text_file.h"

#include <cstring>

#include "messages.h"
#include "platform.h"
#include "settings.h"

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

// Moves the line of `file` to a heap buffer twice as large. Returns 0 when
// the memory is not there, with the line where it was.
int GrowLine(TextFile* file) {
  if (file->wide == nullptr) {
    char* wide = static_cast<char*>(PlatformAllocate(2 * LINE_BUFFER_SIZE));
    if (wide == nullptr) return 0;
    std::memcpy(wide, file->line, LINE_BUFFER_SIZE);
    file->wide = wide;
    file->wideSize = 2 * LINE_BUFFER_SIZE;
    return 1;
  }
  if (file->wideSize > static_cast<std::size_t>(-1) / 2) return 0;
  char* wide =
      static_cast<char*>(PlatformResize(file->wide, 2 * file->wideSize));
  if (wide == nullptr) return 0;
  file->wide = wide;
  file->wideSize *= 2;
  return 1;
}

// A whole line, however long. What StripLineEnd would cut away (from the
// first CR or NUL on) is read past without being kept, so that memory
// follows the text of the longest line, not its length.
LineResult ReadWholeLine(TextFile* file, char** line) {
  char* text = file->wide != nullptr ? file->wide : file->line;
  std::size_t size = file->wide != nullptr ? file->wideSize : LINE_BUFFER_SIZE;
  std::size_t kept = 0;
  bool keeping = true;
  bool any = false;
  for (;;) {
    int c = NextChar(file);
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    if (!keeping) continue;
    if (c == '\r' || c == '\0') {
      keeping = false;
      continue;
    }
    if (kept + 1 == size) {
      if (!GrowLine(file)) {
        ReportError("Out of memory\n");
        return LINE_NO_MEMORY;
      }
      text = file->wide;
      size = file->wideSize;
    }
    text[kept++] = static_cast<char>(c);
  }
  if (!any) return LINE_END;
  text[kept] = '\0';
  file->lineNumber++;
  *line = text;
  return LINE_OK;
}

}  // namespace

int OpenTextFile(TextFile* file, const char* path) {
  file->path = path;
  file->lineNumber = 0;
  file->handle = PlatformOpen(path);
  file->next = 0;
  file->end = 0;
  file->ended = 0;
  file->wide = nullptr;
  file->wideSize = 0;
  return file->handle >= 0 ? 1 : 0;
}

void CloseTextFile(TextFile* file) {
  PlatformClose(file->handle);
  file->handle = -1;
  PlatformRelease(file->wide);
  file->wide = nullptr;
  file->wideSize = 0;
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
    ReportError("incsift: '%s' line %ld too long\n", file->path,
                static_cast<long>(file->lineNumber));
  return result;
}

LineResult ReadLine(TextFile* file, char** line) {
  if (LongLines) return ReadWholeLine(file, line);
  *line = file->line;
  return ReadCountedLine(file, file->line);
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
