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

// Where the text of the read at `next` ends, for a read whose raw bytes
// before its line end stop at `limit`: at the first NUL or CR, or `limit`.
// Most blocks hold no NUL, and a file from Unix no CR: their places are
// known for the block.
std::size_t TextEnd(TextFile* file, std::size_t limit) {
  if (file->nul < file->next) file->nul = FindFromNext(file, '\0');
  if (file->cr < file->next) file->cr = FindFromNext(file, '\r');
  std::size_t text = limit;
  if (file->nul < text) text = file->nul;
  if (file->cr < text) text = file->cr;
  return text;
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

// Fetches the next block. Returns 0 when there is no more data.
int Refill(TextFile* file) {
  if (file->ended) return 0;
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

// The buffer that keeps a whole line, and its size.
inline char* Kept(TextFile* file) {
  return file->wide != nullptr ? file->wide : file->line;
}
inline std::size_t KeptRoom(TextFile* file) {
  return file->wide != nullptr ? file->wideSize : LINE_BUFFER_SIZE;
}

// Appends the `take` characters at `start` to the `kept` characters of a
// whole line, growing its buffer as they need with room for a NUL behind.
// Returns 0 when the memory is not there.
int Keep(TextFile* file, std::size_t kept, const char* start,
         std::size_t take) {
  while (kept + take + 1 > KeptRoom(file)) {
    if (!GrowLine(file)) return 0;
  }
  std::memcpy(Kept(file) + kept, start, take);
  return 1;
}

// A whole line that runs across the host's reads. What StripLineEnd would
// cut away (from the first CR or NUL on) is read past without being kept,
// so that memory follows the text of the longest line, not its length. Up
// to the LF that ends the line the raw bytes are the characters: a CR in
// front of it would fold into it, but the text ends at that CR all the same.
LineResult ReadWholeLineAcross(TextFile* file, Line* line) {
  std::size_t kept = 0;
  bool keeping = true;
  while (HaveData(file)) {
    const char* start = file->block + file->next;
    std::size_t available = file->end - file->next;
    const char* lf =
        static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t before =
        lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
    if (keeping) {
      std::size_t take = TextLength(start, before);
      if (!Keep(file, kept, start, take)) return LINE_NO_MEMORY;
      kept += take;
      if (take < before) keeping = false;
    }
    file->next += before;
    if (lf != nullptr) {
      file->next++;
      break;
    }
  }
  Kept(file)[kept] = '\0';
  file->lineNumber++;
  *line = Line{Kept(file), kept, true};
  return LINE_OK;
}

// A whole line: where its LF, or the end of the data, is in the block, its
// text where it stands.
LineResult NextWholeLine(TextFile* file, Line* line) {
  char* start = file->block + file->next;
  const std::size_t available = file->end - file->next;
  const char* lf =
      static_cast<const char*>(std::memchr(start, '\n', available));
  if (lf == nullptr && !file->ended) return ReadWholeLineAcross(file, line);
  const std::size_t before =
      lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
  const std::size_t text = TextEnd(file, file->next + before) - file->next;
  file->next += lf != nullptr ? before + 1 : before;
  file->lineNumber++;
  *line = Line{start, text, text < before || lf != nullptr};
  return LINE_OK;
}

// Every file begins with nothing taken, in its own block.
void BeginTextFile(TextFile* file, const char* path) {
  file->path = path;
  file->lineNumber = 0;
  file->handle = -1;
  file->block = file->own;
  file->next = 0;
  file->end = 0;
  file->nul = 0;
  file->cr = 0;
  file->ended = 0;
  file->asked = 0;
  file->total = 0;
  file->wide = nullptr;
  file->wideSize = 0;
}

}  // namespace

int OpenTextFile(TextFile* file, const char* path) {
  BeginTextFile(file, path);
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

void OpenTextBytes(TextFile* file, const char* path, char* bytes,
                   std::size_t length) {
  BeginTextFile(file, path);
  // The bytes are one block that holds all the data: the end of the file is
  // where they end, or at their first Ctrl-Z.
  file->block = bytes;
  const void* stop = std::memchr(bytes, CTRL_Z, length);
  file->end =
      stop != nullptr
          ? static_cast<std::size_t>(static_cast<const char*>(stop) - bytes)
          : length;
  file->total = static_cast<long>(length);
  file->ended = 1;
  file->asked = 1;
  file->nul = FindFromNext(file, '\0');
  file->cr = FindFromNext(file, '\r');
}

void CloseTextFile(TextFile* file) {
  if (file->handle >= 0) PlatformClose(file->handle);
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

// NextLine for every read but one whose LF is in the block within its
// reach. A read whose end the block shows is taken where it stands: one
// that takes all it may from the block.
LineResult NextLineOtherwise(TextFile* file, bool whole, Line* line) {
  if (!HaveData(file)) return LINE_END;
  if (whole) return NextWholeLine(file, line);
  const std::size_t reach = LINE_BUFFER_SIZE - 1;
  char* start = file->block + file->next;
  const std::size_t available = file->end - file->next;
  const std::size_t want = available < reach ? available : reach;
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', want));
  std::size_t taken;  // raw bytes
  std::size_t limit;  // where the text ends at the latest
  bool lineEnd = true;
  if (lf != nullptr) {
    limit = static_cast<std::size_t>(lf - start);
    taken = limit + 1;
  } else if (available > reach && start[reach - 1] == '\r' &&
             start[reach] == '\n') {
    // The last character the read has room for is the CR of a pair, which
    // arrives as the LF: the line fits.
    limit = reach - 1;
    taken = reach + 1;
  } else if (available > reach || file->ended) {
    limit = taken = want;
    lineEnd = false;
  } else {
    // The read runs across the host's reads: it is put together in the
    // file's buffer.
    LineResult result = ReadTextLine(file, file->line);
    if (result == LINE_END) return result;
    file->lineNumber++;
    *line = Line{file->line, std::strlen(file->line), true};
    return result;
  }
  const std::size_t text = TextEnd(file, file->next + limit) - file->next;
  file->next += taken;
  file->lineNumber++;
  *line = Line{start, text, text < taken};
  // A read that filled the buffer is a line too long unless a CR stands in
  // it before any NUL.
  if (!lineEnd && taken == reach && !(text < taken && start[text] == '\r'))
    return LINE_TOO_LONG;
  return LINE_OK;
}

// NextLine, inline where the walk reads its lines. Most reads end in a LF
// in the block, within their reach: the text is taken where it stands.
inline LineResult NextLineHere(TextFile* file, bool whole, Line* line) {
  if (file->next < file->end) {
    char* start = file->block + file->next;
    const std::size_t available = file->end - file->next;
    const std::size_t reach = LINE_BUFFER_SIZE - 1;
    const std::size_t want = whole || available < reach ? available : reach;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', want));
    if (lf != nullptr) {
      const std::size_t limit = static_cast<std::size_t>(lf - start);
      const std::size_t text = TextEnd(file, file->next + limit) - file->next;
      file->next += limit + 1;
      file->lineNumber++;
      *line = Line{start, text, true};
      return LINE_OK;
    }
  }
  return NextLineOtherwise(file, whole, line);
}

}  // namespace

LineResult NextLine(TextFile* file, bool whole, Line* line) {
  return NextLineHere(file, whole, line);
}

LineResult ReadLine(TextFile* file, char** text) {
  const bool whole = LongLines != 0;
  Line line;
  LineResult result = NextLineHere(file, whole, &line);
  if (result == LINE_OK && !whole && line.cut) {
    line.text[line.length] = '\0';
    *text = line.text;
    return LINE_OK;
  }
  if (result == LINE_TOO_LONG)
    Report(MSG_LINE_TOO_LONG, file->path, static_cast<long>(file->lineNumber));
  if (result == LINE_OK && whole && line.text != Kept(file)) {
    // A whole line is kept in the file's own buffer.
    if (Keep(file, 0, line.text, line.length)) {
      line.text = Kept(file);
      line.cut = true;
    } else {
      result = LINE_NO_MEMORY;
    }
  }
  if (result == LINE_NO_MEMORY) Report(MSG_OUT_OF_MEMORY);
  if (result != LINE_OK) return result;
  if (!line.cut) {
    std::memcpy(file->line, line.text, line.length);
    line.text = file->line;
  }
  line.text[line.length] = '\0';
  *text = line.text;
  return LINE_OK;
}

int StripLineEnd(char* line) { return CutLine(line, std::strlen(line)); }
