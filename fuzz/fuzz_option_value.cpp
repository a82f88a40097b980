// The option value syntax against a plain reading of the same rules.
#include <cstdint>
#include <string>

#include "cli/incsift.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // as the program sees an argument

  std::size_t p = 0;
  while (p < text.size() &&
         std::string(" \t\n\v\f\r").find(text[p]) != std::string::npos)
    p++;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    p++;
  }
  bool expected = p < text.size() && text[p] >= '0' && text[p] <= '9';
  // The remainder of the number modulo 65536, digit by digit in wide
  // arithmetic.
  std::uint64_t remainder = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; p++)
    remainder = (remainder * 10 + static_cast<unsigned>(text[p] - '0')) % 65536;
  if (negative) remainder = (65536 - remainder) % 65536;

  std::uint16_t value = 4242;
  int read = ReadOptionValue(text.c_str(), &value);
  if (read != (expected ? 1 : 0)) __builtin_trap();
  if (expected && value != remainder) __builtin_trap();
  if (!expected && value != 4242) __builtin_trap();
  return 0;
}
