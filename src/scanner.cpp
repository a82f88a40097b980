#include "scanner.h"

#include <cstdint>
#include <cstring>

#include "dos_names.h"
#include "file_slots.h"
#include "messages.h"
#include "rule_writer.h"
#include "scan_cache.h"
#include "text_file.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline char* SkipBlanks(char* p) {
  while (IsBlank(*p)) p++;
  return p;
}

// The matcher of the scanner `scanner` (SCAN_C or SCAN_ASM).
inline char* MatchInclude(std::int16_t scanner, char* line) {
  return scanner == SCAN_ASM ? MatchAsmInclude(line) : MatchCInclude(line);
}

// Both scanners: they differ only in the matcher, and each follows the
// closure with its own.
int ScanSource(const char* path, int nested, const SourceKind* kind,
               std::int16_t scanner) {
  if (nested) return ReadIncludes(path, nested, scanner) != READ_FAILED;
  ClearFileSlots();
  // With --dos-names the source is read under the name found on disk; the
  // rule keeps `path` as given.
  FoundName source;
  int collected =
      FindName(path, &source) && CollectSourceIncludes(source.path, scanner);
  ReleaseFoundName(&source);
  if (!collected) return 0;
  // The walk: the list grows behind the index while it runs, and the array
  // may move, so both are read afresh at every step. A name itself stays put
  // while its file is read.
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    if (!CollectSlotIncludes(i, scanner)) return 0;
  }
  WriteDependencyRule(path, kind);
  return 1;
}

}  // namespace

ReadResult ReadIncludes(const char* path, int nested, std::int16_t scanner) {
  TextFile file;
  if (!OpenTextFile(&file, path)) {
    if (nested) {
      ReportError("incsift: Warning: can't open '%s'\n", path);
      return READ_MISSING;
    }
    ReportError("incsift: Can't open '%s'\n", path);
    return READ_FAILED;
  }
  ReadResult result = READ_DONE;
  for (;;) {
    char* line;
    LineResult read = ReadLine(&file, &line);
    if (read == LINE_END) break;
    if (read != LINE_OK) {
      result = READ_FAILED;
      break;
    }
    const char* name = MatchInclude(scanner, line);
    if (name != nullptr && !AddInclude(name)) {
      result = READ_FAILED;
      break;
    }
  }
  CloseTextFile(&file);
  return result;
}

char* MatchCInclude(char* line) {
  char* p = SkipBlanks(line);
  if (std::strncmp(p, "#include", 8) != 0) return nullptr;
  p = SkipBlanks(p + 8);
  if (*p != '"') return nullptr;
  char* name = p + 1;
  char* close = std::strchr(name, '"');
  if (close == nullptr) return nullptr;
  *close = '\0';
  return name;
}

char* MatchAsmInclude(char* line) {
  char* p = SkipBlanks(line);
  if (std::strncmp(p, "include", 7) != 0 && std::strncmp(p, "INCLUDE", 7) != 0)
    return nullptr;
  char* name = SkipBlanks(p + 7);
  char* end = name;
  while (*end != '\0' && !IsBlank(*end) && *end != ';') end++;
  *end = '\0';
  return name;
}

int ScanCSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, SCAN_C);
}

int ScanAsmSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, SCAN_ASM);
}
