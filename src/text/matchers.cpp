#include "text/matchers.h"

#include <cstring>

#include "text/line_rule.h"

namespace {

inline char* SkipBlanks(char* p) {
  while (IsBlank(*p)) p++;
  return p;
}

}  // namespace

char* MatchCInclude(char* line) {
  char* p = SkipBlanks(line);
  if (*p != '#' || std::strncmp(p, "#include", 8) != 0) return nullptr;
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
  if ((*p != 'i' || std::strncmp(p, "include", 7) != 0) &&
      (*p != 'I' || std::strncmp(p, "INCLUDE", 7) != 0))
    return nullptr;
  char* name = SkipBlanks(p + 7);
  char* end = name;
  while (*end != '\0' && !IsBlank(*end) && *end != ';') end++;
  *end = '\0';
  return name;
}

char* MatchInclude(Matcher matcher, char* line) {
  return matcher == MATCH_ASM ? MatchAsmInclude(line) : MatchCInclude(line);
}
