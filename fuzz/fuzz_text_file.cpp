// Text-mode reading on arbitrary bytes: what a file reads as must not depend
// on where the host's reads end, and every line obeys the line rule.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/fake_platform.h"
#include "base/settings.h"
#include "text/text_file.h"

namespace {

std::vector<std::string> ReadAll(const std::string& bytes, std::size_t chunk) {
  fake::Reset();
  fake::SetReadChunk(chunk);
  fake::AddFile("f", bytes);
  TextFile file;
  if (!OpenTextFile(&file, "f")) __builtin_trap();
  std::vector<std::string> lines;
  char line[LINE_BUFFER_SIZE];
  for (;;) {
    LineResult result = ReadTextLine(&file, line);
    if (result == LINE_END) break;
    if (result == LINE_TOO_LONG) {
      lines.push_back("\x01too long");
      break;
    }
    std::size_t length = std::strlen(line);
    if (length > LINE_BUFFER_SIZE - 2) __builtin_trap();
    if (std::memchr(line, '\r', length) || std::memchr(line, '\n', length))
      __builtin_trap();
    lines.push_back(line);
  }
  CloseTextFile(&file);
  if (fake::OpenNow() != 0) __builtin_trap();
  return lines;
}

// The same with --long-lines: every line whole, none longer than what it
// was read from, and no CR or LF in any.
std::vector<std::string> ReadWhole(const std::string& bytes,
                                   std::size_t chunk) {
  fake::Reset();
  fake::SetReadChunk(chunk);
  fake::AddFile("f", bytes);
  SetLongLines(1);
  TextFile file;
  if (!OpenTextFile(&file, "f")) __builtin_trap();
  std::vector<std::string> lines;
  for (;;) {
    char* line;
    LineResult result = ReadLine(&file, &line);
    if (result == LINE_END) break;
    if (result != LINE_OK) __builtin_trap();
    std::size_t length = std::strlen(line);
    if (length > bytes.size()) __builtin_trap();
    if (std::memchr(line, '\r', length) || std::memchr(line, '\n', length))
      __builtin_trap();
    lines.push_back(line);
  }
  CloseTextFile(&file);
  SetLongLines(0);
  if (fake::OpenNow() != 0 || fake::LiveBlocks() != 0) __builtin_trap();
  return lines;
}

// The same bytes held in memory, as the readers ahead look at them: the
// same lines, with the bytes left as they were.
std::vector<std::string> ReadHeld(const std::string& bytes, bool whole) {
  fake::Reset();
  std::string held = bytes;
  TextFile file;
  OpenTextBytes(&file, "f", &held[0], held.size());
  std::vector<std::string> lines;
  Line line;
  for (;;) {
    LineResult result = NextLine(&file, whole, &line);
    if (result == LINE_END) break;
    if (result == LINE_TOO_LONG) {
      lines.push_back("\x01too long");
      break;
    }
    if (result != LINE_OK) __builtin_trap();
    lines.push_back(std::string(line.text, line.length));
  }
  if (held != bytes || fake::AllocationCount() != 0) __builtin_trap();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  std::size_t chunk = 1 + data[0] % 17;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (ReadAll(bytes, chunk) != ReadAll(bytes, 0)) __builtin_trap();
  // Nothing behind the first Ctrl-Z can matter.
  std::size_t end = bytes.find('\x1a');
  if (end != std::string::npos &&
      ReadAll(bytes.substr(0, end), 0) != ReadAll(bytes, 0))
    __builtin_trap();
  if (ReadWhole(bytes, chunk) != ReadWhole(bytes, 0)) __builtin_trap();
  if (ReadHeld(bytes, false) != ReadAll(bytes, 0)) __builtin_trap();
  if (ReadHeld(bytes, true) != ReadWhole(bytes, 0)) __builtin_trap();
  return 0;
}
