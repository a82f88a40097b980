#include "text/text_file.h"

#include <cstring>

#include "base/messages.h"
#include "base/settings.h"
#include "host/platform.h"

namespace {

// Where the first `c` stands in `block` from `next` on, or `end`.
std::size_t FindFromNext(const TextFile* file, char c) {
  const void* found =
      std::memchr(file->block + file->next, c, file->end - file->next);
  return found != nullptr ? static_cast<std::size_t>(
                                static_cast<const char*>(found) - file->block)
                          : file->end;
}

// Takes the block that a read of `count` bytes delivered. Returns 0 when
// there is no more data. The data ends at the first Ctrl-Z, before CR LF
// pairs are folded, so a block never holds one beyond `end`.
int TakeBlock(TextFile* file, long count) {
  if (count <= 0) {
    file->ended = 1;
    return 0;
  }
  file->next = 0;
  file->end = static_cast<std::size_t>(count);
  file->total += count;
  const void* stop = std::memchr(file->block, CTRL_Z, file->end);
  if (stop != nullptr) {
    file->end =
        static_cast<std::size_t>(static_cast<const char*>(stop) - file->block);
    file->ended = 1;
  } else if (file->end < TEXT_BLOCK_SIZE && !file->asked) {
    // The first read that comes back short is most often at the end of a
    // regular file, which the host can tell for less than the read that
    // would only say so. A file that turns out longer, or of no size the
    // host can tell, is read on to its end.
    file->asked = 1;
    if (PlatformAtEnd(file->handle, file->total) != 0) file->ended = 1;
  }
  file->nul = FindFromNext(file, '\0');
  file->cr = FindFromNext(file, '\r');
  return 1;
}

// Takes the next block of a file read ahead, as a read of it would deliver
// it. The end of its bytes is the end of the file: the host is not asked.
int TakeAheadBlock(TextFile* file) {
  std::size_t count = file->ahead.length - file->aheadTaken;
  if (count > TEXT_BLOCK_SIZE) count = TEXT_BLOCK_SIZE;
  std::memcpy(file->block, file->ahead.bytes + file->aheadTaken, count);
  file->aheadTaken += count;
  file->asked = 1;
  int more = TakeBlock(file, static_cast<long>(count));
  if (file->aheadTaken == file->ahead.length) file->ended = 1;
  return more;
}

// Fetches the next block. Returns 0 when there is no more data.
int Refill(TextFile* file) {
  if (file->ended) return 0;
  if (file->handle < 0) return TakeAheadBlock(file);
  return TakeBlock(file,
                   PlatformRead(file->handle, file->block, TEXT_BLOCK_SIZE));
}

// Returns 1 when a raw byte is there to take at `next`, 0 at the end.
inline int HaveData(TextFile* file) {
  while (file->next == file->end) {
    if (!Refill(file)) return 0;
  }
  return 1;
}

// Cuts the `length` bytes at `line` at the first CR or LF that stands before
// any NUL. Returns 1 when it found one.
int CutLine(char* line, std::size_t length) {
  const void* nul = std::memchr(line, '\0', length);
  if (nul != nullptr)
    length = static_cast<std::size_t>(static_cast<const char*>(nul) - line);
  char* cr = static_cast<char*>(std::memchr(line, '\r', length));
  if (cr != nullptr) length = static_cast<std::size_t>(cr - line);
  char* lf = static_cast<char*>(std::memchr(line, '\n', length));
  char* cut = lf != nullptr ? lf : cr;
  if (cut == nullptr) return 0;
  *cut = '\0';
  return 1;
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
// follows the text of the longest line, not its length. Up to the LF that
// ends the line the raw bytes are the characters: a CR in front of it would
// fold into it, but the text ends at that CR all the same.
LineResult ReadWholeLine(TextFile* file, char** line) {
  char* text = file->wide != nullptr ? file->wide : file->line;
  std::size_t size = file->wide != nullptr ? file->wideSize : LINE_BUFFER_SIZE;
  std::size_t kept = 0;
  bool keeping = true;
  bool any = false;
  while (HaveData(file)) {
    any = true;
    const char* start = file->block + file->next;
    std::size_t available = file->end - file->next;
    const char* lf =
        static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t before =
        lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
    if (keeping) {
      std::size_t take = TextLength(start, before);
      while (kept + take + 1 > size) {
        if (!GrowLine(file)) {
          ReportOutOfMemory();
          return LINE_NO_MEMORY;
        }
        text = file->wide;
        size = file->wideSize;
      }
      std::memcpy(text + kept, start, take);
      kept += take;
      if (take < before) keeping = false;
    }
    file->next += before;
    if (lf != nullptr) {
      file->next++;
      break;
    }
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
  file->next = 0;
  file->end = 0;
  file->nul = 0;
  file->cr = 0;
  file->ended = 0;
  file->asked = 0;
  file->total = 0;
  file->wide = nullptr;
  file->wideSize = 0;
  file->aheadTaken = 0;
  if (TakeReadAhead(path, &file->ahead)) {
    // Its first block is taken with its first line: the walk may take only
    // the names met in it.
    file->handle = -1;
    return 1;
  }
  file->ahead = AheadBytes{};
  file->handle = PlatformOpen(path);
  if (file->handle < 0) return 0;
  // The first block is read here: a directory may open, and only its first
  // read says that it is no file.
  long count = PlatformRead(file->handle, file->block, TEXT_BLOCK_SIZE);
  if (count == PLATFORM_NOT_A_FILE) {
    PlatformClose(file->handle);
    file->handle = -1;
    return 0;
  }
  TakeBlock(file, count);
  return 1;
}

void CloseTextFile(TextFile* file) {
  if (file->handle >= 0)
    PlatformClose(file->handle);
  else if (file->ahead.bytes != nullptr)
    ReleaseReadAhead(&file->ahead);
  file->handle = -1;
  PlatformRelease(file->wide);
  file->wide = nullptr;
  file->wideSize = 0;
}

LineResult ReadTextLine(TextFile* file, char* line) {
  const std::size_t room = LINE_BUFFER_SIZE - 1;
  std::size_t taken = 0;
  bool lineEnd = false;
  // Before the LF that ends a line no CR LF pair can stand, so up to it the
  // raw bytes are the characters: whole runs of them are copied.
  while (taken < room && HaveData(file)) {
    const char* start = file->block + file->next;
    std::size_t want = file->end - file->next;
    if (want > room - taken) want = room - taken;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', want));
    std::size_t count =
        lf != nullptr ? static_cast<std::size_t>(lf - start) + 1 : want;
    std::memcpy(line + taken, start, count);
    taken += count;
    file->next += count;
    if (lf != nullptr) {
      // Text mode would fold a CR in front of the LF into it; the line is cut
      // at that CR all the same, so it may stay.
      lineEnd = true;
    } else if (taken == room && line[taken - 1] == '\r' && HaveData(file) &&
               file->block[file->next] == '\n') {
      // The last character the read has room for is the CR of a pair, which
      // arrives as the LF: the line fits. The LF may open the next block.
      file->next++;
      line[taken - 1] = '\n';
      lineEnd = true;
    }
    if (lineEnd) break;
  }
  if (taken == 0) return LINE_END;
  line[taken] = '\0';
  // The read is measured by what it took, not by where a NUL stands in it.
  bool filled = taken == room && !lineEnd;
  int found = CutLine(line, taken);
  return filled && !found ? LINE_TOO_LONG : LINE_OK;
}

namespace {

// ReadTextLine, counting the reads: a line too long is reported, with the
// file's name and the line's number, before LINE_TOO_LONG is returned.
LineResult ReadCountedLine(TextFile* file, char* line) {
  LineResult result = ReadTextLine(file, line);
  if (result == LINE_END) return result;
  file->lineNumber++;
  if (result == LINE_TOO_LONG)
    ReportLineTooLong(file->path, static_cast<long>(file->lineNumber));
  return result;
}

}  // namespace

LineResult ReadLine(TextFile* file, char** line) {
  if (LongLines) return ReadWholeLine(file, line);
  // A line whose LF is in the block, within the reach of one read, is the
  // text that a read into the buffer would give, cut where it would be
  // cut: it is taken where it stands.
  if (HaveData(file)) {
    char* start = file->block + file->next;
    std::size_t want = file->end - file->next;
    if (want > LINE_BUFFER_SIZE - 1) want = LINE_BUFFER_SIZE - 1;
    char* lf = static_cast<char*>(std::memchr(start, '\n', want));
    if (lf != nullptr) {
      // The text ends at the first NUL, CR or LF. Most blocks hold no NUL,
      // and a file from Unix no CR: their places are known for the block.
      if (file->nul < file->next) file->nul = FindFromNext(file, '\0');
      if (file->cr < file->next) file->cr = FindFromNext(file, '\r');
      std::size_t text = static_cast<std::size_t>(lf - file->block);
      if (file->nul < text) text = file->nul;
      if (file->cr < text) text = file->cr;
      file->block[text] = '\0';
      file->next += static_cast<std::size_t>(lf - start) + 1;
      file->lineNumber++;
      *line = start;
      return LINE_OK;
    }
  }
  *line = file->line;
  return ReadCountedLine(file, file->line);
}

int StripLineEnd(char* line) { return CutLine(line, std::strlen(line)); }
