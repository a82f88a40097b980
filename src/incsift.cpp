/*
 * Works through the command line from left to right and stops at the first argument that fails.
 * ProcessArgument sends each argument by its first character to a response file, an option or a
 * source scan, and a response file feeds its lines back into ProcessArgument. Options are stored
 * in shared settings as they are met, so a later one replaces an earlier value. The steps return 1
 * for success, but RunArguments and ProgramEntry return an exit status, where 0 is success.
 */
#include "incsift.h"

#include "file_scans.h"
#include "file_slots.h"
#include "messages.h"
#include "platform.h"
#include "scanner.h"
#include "settings.h"
#include "source_kinds.h"
#include "text_file.h"

namespace {

// Response files open at the moment. One may name another, and the limit also ends a file that
// names itself.
int ResponseDepth = 0;

inline bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each line of the file `name` is one argument; the lines are neither split
// nor expanded.
int ProcessResponseFile(const char* name) {
  TextFile file;
  // The depth is tested first, so at the limit the file is not even opened; both cases give the
  // same message.
  if (ResponseDepth >= RESPONSE_DEPTH_LIMIT || !OpenTextFile(&file, name)) {
    ReportCantOpen(name);
    return 0;
  }
  ResponseDepth++;
  char line[LINE_BUFFER_SIZE];
  int result = 1;
  for (;;) {
    LineResult read = ReadCountedLine(&file, line);
    if (read == LINE_END) break;
    if (read == LINE_TOO_LONG || !ProcessArgument(line)) {
      // Leaves the loop rather than the function, so that the file is closed and the depth
      // restored.
      result = 0;
      break;
    }
  }
  CloseTextFile(&file);
  ResponseDepth--;
  return result;
}

int ProcessOption(const char* argument) {
  char letter = argument[1];
  bool tab = letter == 't' || letter == 'T';
  if (!tab && letter != 'l' && letter != 'L') {
    ReportUnknownOption(argument);
    return 0;
  }
  const char* text = argument + 2;
  std::uint16_t value;
  if (tab) {
    // Tab stops are computed by dividing by the tab size: 0 is refused here.
    if (!ReadOptionValue(text, &value) || value == 0) {
      ReportInvalidTabSize(text);
      return 0;
    }
    TabSize = value;
  } else {
    // Unlike the tab size, a width of 0 is accepted.
    if (!ReadOptionValue(text, &value)) {
      ReportInvalidLineWidth(text);
      return 0;
    }
    LineWidth = value;
  }
  return 1;
}

int ProcessSourceName(const char* name) {
  const SourceKind* kind = FindSourceKind(name);
  if (kind == nullptr) {
    ReportUnrecognizedExtension(name);
    return 0;
  }
  switch (kind->Scanner) {
    case SCAN_C:
      return ScanCSource(name, 0, kind);
    case SCAN_ASM:
      return ScanAsmSource(name, 0, kind);
  }
  ASSERT(FALSE);
  return 0;
}

int RunArguments(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 1;
  }
  if (!InitFileSlots()) return 1;
  int status = 0;
  for (int i = 1; i < argc && status == 0; i++) {
    if (!ProcessArgument(argv[i])) status = 1;
  }
  // The list and the memo go together: the list holds the memo's numbers.
  FreeFileSlots();
  ReleaseFileScans();
  return status;
}

}  // namespace

// Leaves `value` alone when no digit is found. Reading ends at the first other character: "8x"
// gives 8, "-1" gives 65535 and "65536" gives 0.
int ReadOptionValue(const char* text, std::uint16_t* value) {
  const char* p = text;
  while (IsWhiteSpace(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    p++;
  }
  if (!IsDigit(*p)) return 0;
  // Arithmetic modulo 65536 all the way: the result is the number itself
  // modulo 65536, however many digits it has.
  std::uint16_t number = 0;
  for (; IsDigit(*p); p++)
    number = static_cast<std::uint16_t>(number * 10 + (*p - '0'));
  *value = negative ? static_cast<std::uint16_t>(0u - number) : number;
  return 1;
}

int ProcessArgument(const char* argument) {
  while (IsBlank(*argument)) argument++;
  if (*argument == '@') return ProcessResponseFile(argument + 1);
  if (*argument == '-') return ProcessOption(argument);
  return ProcessSourceName(argument);
}

void Usage() { ReportUsage(); }

int ProgramEntry(int argc, char** argv) {
  ResetSettings();
  int status = RunArguments(argc, argv);
  // Flushes after a failed run too; a failed flush turns status 0 into 1.
  if (!PlatformFlushOutput()) {
    ReportCantWriteOutput();
    status = 1;
  }
  return status;
}
