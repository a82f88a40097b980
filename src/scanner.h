// The include scanners: read a top-level source, follow its includes until
// no new name turns up, and write its rule.
#ifndef INCSIFT_SCANNER_H
#define INCSIFT_SCANNER_H

#include <cstdint>

#include "source_kinds.h"

// Scans `path` with the C-family matcher ("#include" and a quoted name).
// With `nested` zero, `path` is a top-level source: the list is emptied,
// every name of the closure is read in turn (or replayed from what the run
// kept of it, see scan_cache.h), and the rule is written. With `nested`
// non-zero the call only collects; a file that cannot be opened is then a
// warning, not a failure. Returns the success flag; every failure has been
// reported.
int ScanCSource(const char* path, int nested, const SourceKind* kind);

// The same with the assembler matcher ("include" or "INCLUDE" and a bare
// name).
int ScanAsmSource(const char* path, int nested, const SourceKind* kind);

enum ReadResult {
  READ_FAILED = 0,  // the scan must end; reported
  READ_DONE = 1,    // read to its end
  READ_MISSING = 2  // a nested file that cannot be opened; warned about
};

// Reads `path` with the matcher of `scanner` (SCAN_C or SCAN_ASM) and hands
// the name of every include line to AddInclude. With `nested` zero a file
// that cannot be opened fails; otherwise it is a warning.
ReadResult ReadIncludes(const char* path, int nested, std::int16_t scanner);

// The line matchers. Each returns the include name that `line` gives, cut
// out in place (the line is changed), or null when the line is no include
// directive.
char* MatchCInclude(char* line);
char* MatchAsmInclude(char* line);

#endif
