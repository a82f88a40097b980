// The include matchers on arbitrary lines: a name is always a piece of the
// line, cut where the matcher's grammar says.
#include <cstdint>
#include <cstring>
#include <string>

#include "text/matchers.h"
#include "text/text_file.h"

namespace {

void Check(char* (*match)(char*), const std::string& text, bool c) {
  std::string line = text;
  line.push_back('\0');
  char* begin = &line[0];
  std::size_t length = std::strlen(begin);
  char* name = match(begin);
  if (name == nullptr) return;
  if (name <= begin || name > begin + length) __builtin_trap();
  std::size_t nameLength = std::strlen(name);
  if (std::memcmp(name, text.data() + (name - begin), nameLength) != 0)
    __builtin_trap();
  if (c) {
    // Behind the name stood the closing quote.
    if (name[-1] != '"' || text[name - begin + nameLength] != '"' ||
        std::memchr(name, '"', nameLength))
      __builtin_trap();
  } else {
    if (std::strpbrk(name, " \t;")) __builtin_trap();
  }
}

// The matchers of --compiler-includes: a name is a piece of the line, behind
// the quote or bracket that opened it, with ANGLE_MARK in place of a '<';
// or, where no such name stands, what the default matcher gives.
void CheckCompiler(char* (*match)(char*), char* (*fallback)(char*),
                   const std::string& text) {
  std::string line = text, plain = text;
  line.push_back('\0');
  plain.push_back('\0');
  char* begin = &line[0];
  char* name = match(begin);
  char* ever = fallback(&plain[0]);
  if (name == nullptr) {
    if (ever != nullptr) __builtin_trap();
    return;
  }
  if (name < begin || name >= begin + std::strlen(text.c_str()) + 1)
    __builtin_trap();
  const std::size_t at = static_cast<std::size_t>(name - begin);
  if (IsAngleName(name)) {
    if (text[at] != '<' || text[at + std::strlen(name)] != '>')
      __builtin_trap();
    return;
  }
  const std::size_t length = std::strlen(name);
  if (std::memcmp(name, text.data() + at, length) != 0) __builtin_trap();
  const char open = at > 0 ? text[at - 1] : '\0';
  if ((open == '"' || open == '\'') && text[at + length] == open) return;
  // Else the default matcher's name, in the same place.
  if (ever == nullptr || ever - &plain[0] != name - begin ||
      std::strcmp(ever, name) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > LINE_BUFFER_SIZE - 1) size = LINE_BUFFER_SIZE - 1;
  std::string text(reinterpret_cast<const char*>(data), size);
  Check(MatchCInclude, text, true);
  Check(MatchAsmInclude, text, false);
  // A line's text ends at its first CR or LF (so no name holds ANGLE_MARK).
  std::string cut = text.substr(0, TextLength(text.data(), text.size()));
  cut = cut.substr(0, cut.find('\n'));
  CheckCompiler(MatchCompilerCInclude, MatchCInclude, cut);
  CheckCompiler(MatchCompilerAsmInclude, MatchAsmInclude, cut);
  return 0;
}
