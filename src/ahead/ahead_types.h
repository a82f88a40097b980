// What the walk's side of reading ahead (read_ahead.h) shares with the
// pieces behind it, the queues, the rings and the readers: the limits on
// what is read ahead, and the way the walk will read a file. Constants and
// a plain struct only, so that every one of them can include it.
#ifndef INCSIFT_AHEAD_TYPES_H
#define INCSIFT_AHEAD_TYPES_H

#include <cstddef>

#include "text/matchers.h"

// The bytes held ahead of the walk before the readers wait, and the largest
// file read ahead: a larger one is left to the walk.
const std::size_t READ_AHEAD_BYTES = 512 * 1024;
const std::size_t READ_AHEAD_FILE_LIMIT = 256 * 1024;

// The walk comes to the sources in their order, a few microseconds apart,
// and a reader takes longer over a file than the walk: the readers pass
// over the sources this close after the last the walk took, and leave them
// to it.
const unsigned READ_AHEAD_SOURCES_LEAD = 4;

// The most threads that may read: the walk's and the readers'.
const int READ_AHEAD_THREADS_LIMIT = 64;

// How the walk will read a file: whether the names it meets in include
// lines are the names it opens (`exact`: no --dos-names, no search
// directories), and if so with which matcher and line rule. A reader
// that has read a file to be read exactly looks in it for those names
// itself, and the walk queues them as it would once it read them: so the
// files of a closure are read ahead before the walk lists their names.
struct ReadAheadWay {
  bool exact;
  Matcher matcher;
  bool longLines;
};

#endif
