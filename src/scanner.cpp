#include "scanner.h"

#include <cstdint>

#include "file_scans.h"
#include "file_slots.h"
#include "matchers.h"
#include "rule_writer.h"

namespace {

// Both scanners: they differ only in the matcher, and each follows the
// closure with its own.
int ScanSource(const char* path, int nested, const SourceKind* kind,
               Matcher matcher) {
  if (nested) return ScanIncludedFile(path, matcher);
  ClearFileSlots();
  if (!ScanSourceFile(path, matcher)) return 0;
  // The walk: the list grows behind the index while it runs, and the array
  // may move, so both are read afresh at every step. A name itself stays put
  // while its file is read.
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    if (!ScanListedFile(i, matcher)) return 0;
  }
  WriteDependencyRule(path, kind);
  return 1;
}

}  // namespace

int ScanCSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, MATCH_C);
}

int ScanAsmSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, MATCH_ASM);
}
