// Text files as DOS reads them, on any host: CR LF arrives as LF, a Ctrl-Z
// byte ends the data, and lines are read through a 256-byte buffer; with
// --long-lines (LongLines) a line of any length is read whole instead.
#ifndef INCSIFT_TEXT_FILE_H
#define INCSIFT_TEXT_FILE_H

#include <cstddef>
#include <cstdint>

#include "ahead/read_ahead.h"
#include "text/line_rule.h"

// Bytes taken from the host in one read.
const std::size_t TEXT_BLOCK_SIZE = 8192;

// One open text file. It lives where its reader lives (on the stack) and
// holds its own block of raw bytes.
struct TextFile {
  const char* path;         // the name it was opened under, for messages
  std::int32_t lineNumber;  // reads so far
  int handle;
  std::size_t next;  // first raw byte of `block` not yet taken
  std::size_t end;   // one past the last raw byte in `block`
  // Where in `block` the first NUL and the first CR stand that were not yet
  // taken when they were last looked for, or `end` when there is none; a
  // place below `next` is out of date.
  std::size_t nul;
  std::size_t cr;
  int ended;   // no more data: end of file, Ctrl-Z or a read error
  int asked;   // whether the host was asked if a short read was the end
  long total;  // bytes the host has delivered so far
  char* wide;  // ReadLine's heap buffer for long lines, or null
  std::size_t wideSize;
  // The file's bytes when they were read ahead (`handle` is then -1), and
  // how many of them the blocks have taken.
  AheadBytes ahead;
  std::size_t aheadTaken;
  char line[LINE_BUFFER_SIZE];  // ReadLine's buffer while lines fit in it
  char block[TEXT_BLOCK_SIZE];
};

// Opens `path` for reading in text mode, and reads its first block (a FIFO
// waits here for its writer's first bytes); a file read ahead is taken
// from memory instead, with the same bytes. Returns 1, or 0 when it cannot
// be opened (a directory cannot). Reports nothing. `path` must stay valid while
// the file is read.
int OpenTextFile(TextFile* file, const char* path);

// Closes the file and releases what ReadLine took for it.
void CloseTextFile(TextFile* file);

enum LineResult {
  LINE_END = 0,       // no more lines
  LINE_OK = 1,        // `line` holds the line's text
  LINE_TOO_LONG = 2,  // the read filled the buffer with no line end in it
  LINE_NO_MEMORY = 3  // a long line found no memory
};

// Reads the next line into `line`, which has room for LINE_BUFFER_SIZE
// bytes: at most LINE_BUFFER_SIZE - 1 characters up to and including the
// next LF, cut by StripLineEnd and zero-terminated. A read error ends the
// file as its end does.
LineResult ReadTextLine(TextFile* file, char* line);

// Reads and counts the next line by the line rule in force, and points
// `line` at its text, which the caller may change and which stays valid
// until the next read or the close. Without LongLines this is ReadTextLine
// into the file's own buffer, counted (a line too long is reported with the
// file's name and the line's number), or the same text where it
// stands in the block when the whole line is there. With it the read takes
// every character up to and including the next LF (or the end of the data),
// with CR LF, Ctrl-Z and StripLineEnd as ever; only the text in front of the
// first CR or NUL is kept, in a buffer that grows to the longest such text.
// Returns LINE_OK, LINE_END, or, after the message ("... too long",
// "Out of memory"), LINE_TOO_LONG or LINE_NO_MEMORY.
LineResult ReadLine(TextFile* file, char** line);

// Cuts `line` at its first CR or LF, scanning no further than its first NUL.
// Returns 1 when it found a CR or LF.
int StripLineEnd(char* line);

#endif
