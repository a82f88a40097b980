// The include search directories of --include-dir, and the search of an
// include name in them. An include name that cannot be opened as written
// (nor, with --dos-names, as DOS finds it) is tried in each directory of
// the list in order; the first that names a file (there, and no directory)
// is taken, named by the path tried: the directory as given, with '/'
// between directories, then the name. A name that begins with '/', '\' or
// a drive letter is not searched. Without a directory in the list nothing
// is tried.
//
// The list only grows during a run; ReleaseIncludeDirs empties it.
#ifndef INCSIFT_INCLUDE_DIRS_H
#define INCSIFT_INCLUDE_DIRS_H

#include <cstdint>

#include "names/dos_names.h"

// Directories in the list.
extern const std::uint32_t& IncludeDirCount;

// Whether a name as written may be listed as another, or not at all: with
// --dos-names, search directories or --compiler-includes.
bool Finding();

// Appends the directories that `dirs` names, separated by ';' (empty ones
// are skipped), to the list; '\' and '/' both separate directories within
// a name, and the list keeps '/'. Returns 1, or 0 after writing
// "Out of memory\n" with the list as it was.
int AddIncludeDirs(const char* dirs);

// Sets `name->path` for the include name `written`: what FindName gives
// when that names a file, or when nothing else does; else the first path
// tried in the list that names a file. A name in angle brackets (see
// matchers.h) is only tried in the list, without its mark, and never taken
// as written: `name->path` is null when no directory holds it. Returns 1,
// or 0 after writing "Out of memory\n" with `name->path` null. Release
// `name` with ReleaseFoundName in either case.
int FindInclude(const char* written, FoundName* name);

// Empties the list and releases its memory.
void ReleaseIncludeDirs();

#endif
