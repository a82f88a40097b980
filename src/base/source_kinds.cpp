/*
 * Maps the ending of a source's name to its target extension and include scanner, through a fixed
 * table searched up to the SCAN_END record.
 */
#include "base/source_kinds.h"

#include <cstring>

// Each length must match its text, as lookups compare that many bytes. No extension here ends
// another, so order does not change a lookup.
const SourceKind SourceKinds[] = {
    {".c", 2, ".obj", 4, SCAN_C},     {".cc", 3, ".obj", 4, SCAN_C},
    {".cxx", 4, ".obj", 4, SCAN_C},   {".cpp", 4, ".obj", 4, SCAN_C},
    {".C", 2, ".OBJ", 4, SCAN_C},     {".CC", 3, ".OBJ", 4, SCAN_C},
    {".CXX", 4, ".OBJ", 4, SCAN_C},   {".CPP", 4, ".OBJ", 4, SCAN_C},
    {".asm", 4, ".obj", 4, SCAN_ASM}, {".s", 2, ".obj", 4, SCAN_ASM},
    {".ASM", 4, ".OBJ", 4, SCAN_ASM}, {".S", 2, ".OBJ", 4, SCAN_ASM},
    {".rc", 3, ".res", 4, SCAN_C},    {".RC", 3, ".RES", 4, SCAN_C},
    {"", 0, "", 0, SCAN_END},
};

const SourceKind* FindSourceKind(const char* name) {
  std::size_t length = std::strlen(name);
  for (const SourceKind* kind = SourceKinds; kind->Scanner != SCAN_END;
       kind++) {
    // The length test keeps the compare inside `name`: "main.c" is compared from offset 4, while
    // ".c" alone matches nothing.
    if (kind->SourceExtLen < length &&
        std::memcmp(name + length - kind->SourceExtLen, kind->SourceExt,
                    kind->SourceExtLen) == 0)
      return kind;
  }
  return nullptr;
}

int MakesObject(const SourceKind* kind) {
  return std::strcmp(kind->ObjectExt, ".obj") == 0 ||
         std::strcmp(kind->ObjectExt, ".OBJ") == 0;
}
