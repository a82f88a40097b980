// File names as DOS finds them, for --dos-names on a host whose file system
// tells the cases of letters apart and knows only '/' between directories.
// A name that names no file as written is looked up one component at a
// time: '\' and '/' both separate components, a component matches a
// directory entry whose name is the same up to the case of ASCII letters,
// and of several such entries the first in byte order is taken; a
// component that matches none is cut as DOS cuts a name (to eight
// characters before its first dot and three after it) and matched again.
// "." and ".." stand for themselves behind a directory, and match nothing
// behind a file. The path found is written with '/'.
//
// Each directory is listed at most once a run (listings.h). When the memory
// for a listing is not there, "Out of memory" is reported and the run
// fails, rather than a name being taken as written that DOS would have
// found.
#ifndef INCSIFT_DOS_NAMES_H
#define INCSIFT_DOS_NAMES_H

// The name under which a file is opened and listed.
struct FoundName {
  const char* path;  // `found`, or else the name as written
  char* found;       // the path found on disk, owned; null when not looked up
                     // or when nothing matched
};

// Sets `name->path` for the name `written`. Without DosNames that is
// `written` itself, and nothing is tried. With it, `written` is taken as
// written when it names a file (PlatformIsFile) on a host that does not
// find names as DOS does (on one that does, every name is looked up, for
// its spelling on disk); when it does not and every
// component matches an entry, `name->path` is the path found (which may be
// a directory); when a component matches nothing
// (or its directory cannot be listed, or the name ends in a separator), it
// is `written`. Returns 1, or 0 after writing "Out of memory\n" with
// `name->path` null. `written` must stay valid while `name` is used; release
// `name` with ReleaseFoundName in either case.
int FindName(const char* written, FoundName* name);

void ReleaseFoundName(FoundName* name);

#endif
