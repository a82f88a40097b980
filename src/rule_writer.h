// The dependency rule of one top-level source, on standard output.
#ifndef INCSIFT_RULE_WRITER_H
#define INCSIFT_RULE_WRITER_H

#include "source_kinds.h"

// Writes "target: path names..." for the source `path` of the kind `kind`,
// the names taken from the include-name list, wrapped against LineWidth with
// tab stops every TabSize columns. `path` ends with kind->SourceExt and is
// longer than it; TabSize is at least 1. Reads the settings and the list,
// changes neither, and allocates nothing. The whole rule has reached the
// output when it returns.
void WriteDependencyRule(const char* path, const SourceKind* kind);

#endif
