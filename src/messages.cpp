#include "messages.h"

#include <cstdarg>
#include <cstddef>

#include "platform.h"

namespace {

// Collects the pieces of one message so that it reaches standard error in
// one write, unless it is longer than the buffer.
struct MessageBuffer {
  char text[1024];
  std::size_t fill = 0;

  void Put(char c) {
    // A full buffer is sent before the next character goes in, so a message of 1500 characters
    // goes out as 1024 and then 476, with nothing cut off.
    if (fill == sizeof text) Drain();
    text[fill++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  void PutNumber(long value) {
    // Digits are collected lowest first and put out in reverse; 24 places are enough for the 19
    // digits of a 64-bit long.
    char digits[24];
    int count = 0;
    // Negate digit by digit so that the most negative value needs no
    // wider type.
    bool negative = value < 0;
    // The test comes last so that 0 still yields one digit.
    do {
      // Division truncates toward zero: -42 gives the remainders -2 and -4, each negated into a
      // digit.
      long digit = value % 10;
      digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
      value /= 10;
    } while (value != 0);
    if (negative) Put('-');
    while (count > 0) Put(digits[--count]);
  }
  void Drain() {
    PlatformWriteError(text, fill);
    fill = 0;
  }
};

void FormatInto(MessageBuffer* out, const char* format, va_list args) {
  for (const char* f = format; *f; f++) {
    // The tests stop at the first mismatch, so a '%' that ends the format is never read past its
    // NUL; it is then written like other text.
    if (f[0] == '%' && f[1] == 's') {
      out->Put(va_arg(args, const char*));
      f++;
    } else if (f[0] == '%' && f[1] == 'd') {
      out->PutNumber(va_arg(args, int));
      f++;
    } else if (f[0] == '%' && f[1] == 'l' && f[2] == 'd') {
      out->PutNumber(va_arg(args, long));
      f += 2;
    } else {
      out->Put(*f);
    }
  }
}

}  // namespace

void ReportError(const char* format, ...) {
  MessageBuffer out;
  va_list args;
  va_start(args, format);
  FormatInto(&out, format, args);
  va_end(args);
  out.Drain();
}

void AssertionFailed(const char* expression, const char* file, int line) {
  ReportError("Assertion failed: %s, file %s, line %d\n", expression, file,
              line);
  // The message has gone out by now, since Write drains its buffer before it returns.
  PlatformAbort();
}
