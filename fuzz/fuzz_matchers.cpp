// Both include matchers on arbitrary lines: a name is always a piece of the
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > LINE_BUFFER_SIZE - 1) size = LINE_BUFFER_SIZE - 1;
  std::string text(reinterpret_cast<const char*>(data), size);
  Check(MatchCInclude, text, true);
  Check(MatchAsmInclude, text, false);
  return 0;
}
