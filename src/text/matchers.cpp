#include "text/matchers.h"

#include <cstring>

#include "text/line_rule.h"

namespace {

inline char* SkipBlanks(char* p) {
  while (IsBlank(*p)) p++;
  return p;
}

// The name that stands at `open` between the character there and the next
// `close`, cut out in place; null when no `close` follows.
char* Enclosed(char* open, char close) {
  char* end = std::strchr(open + 1, close);
  if (end == nullptr) return nullptr;
  *end = '\0';
  return open + 1;
}

// The same for a name in angle brackets, with ANGLE_MARK in place of the
// '<' in front of it.
char* Angled(char* open) {
  if (Enclosed(open, '>') == nullptr) return nullptr;
  *open = ANGLE_MARK;
  return open;
}

// Where the name of an assembler include line would begin, behind its
// keyword and blanks; null when the line has no such keyword.
char* AsmNameAt(char* line) {
  char* p = SkipBlanks(line);
  if ((*p != 'i' || std::strncmp(p, "include", 7) != 0) &&
      (*p != 'I' || std::strncmp(p, "INCLUDE", 7) != 0))
    return nullptr;
  return SkipBlanks(p + 7);
}

}  // namespace

char* MatchCInclude(char* line) {
  char* p = SkipBlanks(line);
  if (*p != '#' || std::strncmp(p, "#include", 8) != 0) return nullptr;
  p = SkipBlanks(p + 8);
  if (*p != '"') return nullptr;
  return Enclosed(p, '"');
}

char* MatchAsmInclude(char* line) {
  char* name = AsmNameAt(line);
  if (name == nullptr) return nullptr;
  char* end = name;
  while (*end != '\0' && !IsBlank(*end) && *end != ';') end++;
  *end = '\0';
  return name;
}

char* MatchCompilerCInclude(char* line) {
  char* p = SkipBlanks(line);
  if (*p != '#') return nullptr;
  p = SkipBlanks(p + 1);
  if (std::strncmp(p, "include", 7) != 0) return nullptr;
  p = SkipBlanks(p + 7);
  if (*p == '"') return Enclosed(p, '"');
  if (*p == '<') return Angled(p);
  return nullptr;
}

char* MatchCompilerAsmInclude(char* line) {
  char* p = AsmNameAt(line);
  if (p == nullptr) return nullptr;
  char* name = nullptr;
  if (*p == '\'' || *p == '"')
    name = Enclosed(p, *p);
  else if (*p == '<')
    name = Angled(p);
  // A quote or a bracket that is not closed is read as ever.
  return name != nullptr ? name : MatchAsmInclude(line);
}

char* MatchInclude(Matcher matcher, char* line) {
  switch (matcher) {
    case MATCH_ASM:
      return MatchAsmInclude(line);
    case MATCH_C_COMPILER:
      return MatchCompilerCInclude(line);
    case MATCH_ASM_COMPILER:
      return MatchCompilerAsmInclude(line);
    default:
      return MatchCInclude(line);
  }
}
