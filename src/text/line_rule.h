// The line rule of DOS text files, as the reader of lines (text_file.h)
// keeps it and the matchers skip blanks: what ends the data, what a read
// of one line holds, and which characters a line keeps.
#ifndef INCSIFT_LINE_RULE_H
#define INCSIFT_LINE_RULE_H

#include <cstddef>
#include <cstring>

// The byte that ends a text file's data, wherever it stands.
const char CTRL_Z = 26;

// A line is read through a buffer of this size: at most one character less.
const std::size_t LINE_BUFFER_SIZE = 256;

// The blanks that the readers of lines skip: the space and the tab only.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// How many of the `length` raw characters at `start` a line keeps as its
// text: those in front of its first NUL or CR.
inline std::size_t TextLength(const char* start, std::size_t length) {
  const void* nul = std::memchr(start, '\0', length);
  if (nul != nullptr)
    length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  const void* cr = std::memchr(start, '\r', length);
  if (cr != nullptr)
    length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
  return length;
}

#endif
