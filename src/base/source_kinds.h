// The source files incsift recognises, by extension.
#ifndef INCSIFT_SOURCE_KINDS_H
#define INCSIFT_SOURCE_KINDS_H

#include <cstdint>

// Which include scanner reads a source.
const std::int16_t SCAN_END = 0;  // marks the end record
const std::int16_t SCAN_C = 1;    // ScanCSource: "#include" lines
const std::int16_t SCAN_ASM = 2;  // ScanAsmSource: "include" lines

struct SourceKind {
  const char* SourceExt;  // with its leading dot
  std::uint16_t SourceExtLen;
  const char* ObjectExt;  // the rule's target extension
  std::uint16_t ObjectExtLen;
  std::int16_t Scanner;
};

// The recognised kinds, ended by a record whose Scanner is SCAN_END.
extern const SourceKind SourceKinds[];

// Returns the record whose SourceExt ends `name` exactly (case matters) and
// is shorter than it, or null when there is none.
const SourceKind* FindSourceKind(const char* name);

// Whether the sources of `kind` make object files (".obj" or ".OBJ"), not
// compiled resources.
int MakesObject(const SourceKind* kind);

#endif
