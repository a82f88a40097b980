#include "scanner.h"

#include "extra_rules.h"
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
  ForgetMissingFiles();
  if (!ScanSourceFile(path, matcher)) return 0;
  if (!ScanListedFiles(matcher)) return 0;
  WriteDependencyRule(path, kind);
  return NoteRuleFiles(path);
}

}  // namespace

int ScanCSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, MATCH_C);
}

int ScanAsmSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, MATCH_ASM);
}
