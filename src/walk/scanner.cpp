#include "walk/scanner.h"

#include "base/messages.h"
#include "base/settings.h"
#include "text/matchers.h"
#include "walk/extra_rules.h"
#include "walk/file_scans.h"
#include "walk/rule_jobs.h"
#include "walk/rule_writer.h"

namespace {

// What a scanner kind stands for: the matcher its scanner reads every file
// of a closure with, and those lines in words.
struct Scanning {
  Matcher matcher;
  const char* lines;
};

// The one place where the scanner kinds are told apart.
const Scanning& ScanningOf(const SourceKind* kind) {
  static const Scanning scannings[] = {
      {MATCH_C, "#include \"name\""},             // SCAN_C
      {MATCH_ASM, "include name, INCLUDE name"},  // SCAN_ASM
  };
  if (kind->Scanner != SCAN_C && kind->Scanner != SCAN_ASM) ASSERT(FALSE);
  return scannings[kind->Scanner - SCAN_C];
}

// The matcher that reads a scanner's lines under the settings in force:
// --compiler-includes reads them as the compilers do.
inline Matcher InForce(Matcher matcher) {
  return CompilerIncludes ? CompilerMatcher(matcher) : matcher;
}

// Both scanners: they differ only in the matcher, and each follows the
// closure with its own.
int ScanSource(const char* path, int nested, const SourceKind* kind,
               Matcher matcher) {
  if (nested) return ScanIncludedFile(path, matcher);
  if (RuleJobsRunning() && !CommitRuleJobs()) return 0;
  if (!ScanSourceFile(path, matcher)) return 0;
  if (ListIsClosed(matcher)) {
    const int queued = QueueRuleJob(path, kind, matcher);
    if (queued >= 0) return queued;
  }
  if (!SettleRuleJobs()) return 0;
  if (!ScanListedFiles(matcher)) return 0;
  MarkListClosed(matcher);
  WriteDependencyRule(path, kind);
  return NoteRuleFiles(path);
}

}  // namespace

int ScanCSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, InForce(MATCH_C));
}

int ScanAsmSource(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, InForce(MATCH_ASM));
}

int ScanWithKind(const char* path, int nested, const SourceKind* kind) {
  return ScanSource(path, nested, kind, ScannerMatcher(kind));
}

Matcher ScannerMatcher(const SourceKind* kind) {
  return InForce(ScanningOf(kind).matcher);
}

const char* ScannedLines(const SourceKind* kind) {
  return ScanningOf(kind).lines;
}
