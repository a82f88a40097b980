// Text files as DOS reads them, on any host: CR LF arrives as LF, a Ctrl-Z
// byte ends the data, and lines are read through a 256-byte buffer; with
// --long-lines (LongLines) a line of any length is read whole instead.
//
// NextLine is the one reader of lines: the walk reads every file through
// it, whether from the host or from bytes already in memory, and the
// readers ahead look for include lines through it in the bytes they read,
// so that both meet the same lines by construction.
#ifndef INCSIFT_TEXT_FILE_H
#define INCSIFT_TEXT_FILE_H

#include <cstddef>
#include <cstdint>

#include "text/line_rule.h"

// Bytes taken from the host in one read.
const std::size_t TEXT_BLOCK_SIZE = 8192;

// One open text file. It lives where its reader lives (on the stack) and
// holds its own block of raw bytes, or reads bytes held in memory in place.
struct TextFile {
  const char* path;         // the name it was opened under, for messages
  std::int32_t lineNumber;  // reads so far
  int handle;               // -1 for bytes in memory
  char* block;              // the raw bytes at hand: `own`, or those in memory
  std::size_t next;         // first raw byte of `block` not yet taken
  std::size_t end;          // one past the last raw byte in `block`
  // Where in `block` the first NUL and the first CR stand that were not yet
  // taken when they were last looked for, or `end` when there is none; a
  // place below `next` is out of date.
  std::size_t nul;
  std::size_t cr;
  int ended;   // `block` holds the last of the data: end of file, Ctrl-Z,
               // a read error, or bytes in memory
  int asked;   // whether the host was asked if a short read was the end
  long total;  // bytes the host has delivered so far
  char* wide;  // the heap buffer for long lines, or null
  std::size_t wideSize;
  char line[LINE_BUFFER_SIZE];  // the buffer while lines fit in it
  char own[TEXT_BLOCK_SIZE];
};

// Opens `path` for reading in text mode, and reads its first block (a FIFO
// waits here for its writer's first bytes). Returns 1, or 0 when it cannot
// be opened (a directory cannot). Reports nothing. `path` must stay valid
// while the file is read.
int OpenTextFile(TextFile* file, const char* path);

// Reads the `length` bytes at `bytes` as the file `path` would read: the
// same lines, taken where they stand. The bytes stay the caller's; NextLine
// does not change them (ReadLine may, within the lines it returns). Both
// must stay valid while the file is read.
void OpenTextBytes(TextFile* file, const char* path, char* bytes,
                   std::size_t length);

// Closes the file and releases what its reads took for it.
void CloseTextFile(TextFile* file);

enum LineResult {
  LINE_END = 0,       // no more lines
  LINE_OK = 1,        // `line` holds the line's text
  LINE_TOO_LONG = 2,  // the read filled the buffer with no line end in it
  LINE_NO_MEMORY = 3  // a long line found no memory
};

// A line that NextLine found: its `length` characters of text at `text`,
// where the read found them (the file's block or its own buffers). When
// `cut` is set, text[length] is a byte of the same read that is no part of
// the text (a NUL, CR or LF, or the end of the file's buffer).
struct Line {
  char* text;
  std::size_t length;
  bool cut;
};

// Finds the next read of `file` and counts it: under the 256-byte rule, at
// most LINE_BUFFER_SIZE - 1 characters up to and including the next LF
// (a CR LF pair arriving as the LF), or with `whole` every character up to
// and including it; the text is what stands before its first NUL, CR or LF.
// Returns LINE_END, LINE_OK, LINE_TOO_LONG (a read that filled the buffer
// with no CR or LF in front of any NUL), or LINE_NO_MEMORY (a whole line
// that runs across the host's reads found no memory). Reports nothing, and
// reads bytes in memory without a call to the host or the heap (a file of
// bytes that only NextLine read needs no close). A read error ends the file
// as its end does.
LineResult NextLine(TextFile* file, bool whole, Line* line);

// Reads the next line into `line`, which has room for LINE_BUFFER_SIZE
// bytes: at most LINE_BUFFER_SIZE - 1 characters up to and including the
// next LF, cut by StripLineEnd and zero-terminated. A read error ends the
// file as its end does. Not counted.
LineResult ReadTextLine(TextFile* file, char* line);

// NextLine under the rule in force (LongLines), with the text zero-
// terminated: points `line` at it, which the caller may change and which
// stays valid until the next read or the close. Without LongLines the text
// stays where it stands when the read holds a byte behind it; a whole line
// is kept in a buffer that grows to the longest text. Returns LINE_OK,
// LINE_END, or, after the message ("... too long" with the file's name and
// the line's number, "Out of memory"), LINE_TOO_LONG or LINE_NO_MEMORY.
LineResult ReadLine(TextFile* file, char** line);

// Cuts `line` at its first CR or LF, scanning no further than its first NUL.
// Returns 1 when it found a CR or LF.
int StripLineEnd(char* line);

#endif
