// The include scanners: read a top-level source, follow its includes until
// no new name turns up, and write its rule.
#ifndef INCSIFT_SCANNER_H
#define INCSIFT_SCANNER_H

#include "base/source_kinds.h"
#include "text/matchers.h"

// Scans `path` with the C-family matcher ("#include" and a quoted name; with
// --compiler-includes, as the compilers read include lines).
// With `nested` zero, `path` is a top-level source: the list is emptied,
// every name of the closure is scanned in turn (see file_scans.h), and the
// rule is written. With `nested` non-zero the call only adds the includes
// of `path`; a file that cannot be opened is then a warning, not a
// failure. Returns the success flag; every failure has been reported.
int ScanCSource(const char* path, int nested, const SourceKind* kind);

// The same with the assembler matcher ("include" or "INCLUDE" and a bare
// name).
int ScanAsmSource(const char* path, int nested, const SourceKind* kind);

// The scanner that `kind` names (its Scanner, SCAN_C or SCAN_ASM) applied
// to `path`: ScanCSource or ScanAsmSource.
int ScanWithKind(const char* path, int nested, const SourceKind* kind);

// The matcher that the scanner `kind` names reads include lines with under
// the settings in force.
Matcher ScannerMatcher(const SourceKind* kind);

// The lines that the scanner `kind` names reads, in words, for --help.
const char* ScannedLines(const SourceKind* kind);

#endif
