#include "base/messages.h"

#include <cstdarg>
#include <cstddef>

#include "host/platform.h"

namespace {

// What the messages module keeps: the messages held while the walk's rule
// jobs are pending (rule_jobs.h), `used` bytes at `bytes`.
struct Messages {
  int holding = 0;
  char* bytes = nullptr;
  std::size_t used = 0, size = 0;
};

Messages State;

// Standard error, or the held messages behind what is held.
void WriteError(const char* text, std::size_t length) {
  if (State.holding && State.size - State.used < length) {
    std::size_t size = State.size < 1024 ? 1024 : State.size;
    while (size - State.used < length) size *= 2;
    void* grown = PlatformResize(State.bytes, size);
    if (grown == nullptr) {
      // Without the memory to hold it, the message goes out at once.
      PlatformWriteError(text, length);
      return;
    }
    State.bytes = static_cast<char*>(grown);
    State.size = size;
  }
  if (!State.holding) {
    PlatformWriteError(text, length);
    return;
  }
  for (std::size_t i = 0; i < length; i++) State.bytes[State.used++] = text[i];
}

// Collects the pieces of one message so that it reaches standard error in
// one write, unless it is longer than the buffer.
struct MessageBuffer {
  char text[1024];
  std::size_t fill = 0;

  void Put(char c) {
    if (fill == sizeof text) Drain();
    text[fill++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  void PutNumber(long value) {
    char digits[24];
    int count = 0;
    // Negate digit by digit so that the most negative value needs no
    // wider type.
    bool negative = value < 0;
    do {
      long digit = value % 10;
      digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
      value /= 10;
    } while (value != 0);
    if (negative) Put('-');
    while (count > 0) Put(digits[--count]);
  }
  void Drain() {
    WriteError(text, fill);
    fill = 0;
  }
};

void FormatInto(MessageBuffer* out, const char* format, va_list args) {
  for (const char* f = format; *f; f++) {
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

// One message: `prefix`, then `format` with its arguments.
void Write(const char* prefix, const char* format, va_list args) {
  MessageBuffer out;
  out.Put(prefix);
  FormatInto(&out, format, args);
  out.Drain();
}

}  // namespace

void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write("", format, args);
  va_end(args);
}

namespace {

// The three families. A message about a file begins with the program's
// name; a warning says so after it; the others stand alone.
const char ABOUT_FILE[] = "incsift: ";
const char WARNING[] = "incsift: Warning: ";
const char ALONE[] = "";

struct MessageText {
  const char* prefix;
  const char* format;  // with %s for the text and %ld for the number
};

// In the order of the Message constants.
const MessageText MESSAGES[] = {
    {WARNING, "can't open '%s'\n"},
    {ABOUT_FILE, "Can't open '%s'\n"},
    {ABOUT_FILE, "'%s' line %ld too long\n"},
    {ABOUT_FILE, "Can't write standard output\n"},
    {ABOUT_FILE, "Can't create '%s'\n"},
    {ABOUT_FILE, "Can't write '%s'\n"},
    {ABOUT_FILE, "Can't replace '%s'\n"},
    {ALONE, "Out of memory\n"},
    {ALONE, "Unknown option: '%s'\n"},
    {ALONE, "Invalid tab size: '%s'\n"},
    {ALONE, "Invalid line width: '%s'\n"},
    {ALONE, "Invalid job count: '%s'\n"},
    {ALONE, "Unknown make: '%s' (posix or wmake)\n"},
    {ALONE, "'%s' does not have a recognized extension\n"},
    {ALONE, "Output file given twice: '%s'\n"},
    {ALONE, "--output needs a file name\n"},
    {ALONE, "--depend-rule needs --output=FILE\n"},
};

static_assert(sizeof MESSAGES / sizeof MESSAGES[0] == MSG_COUNT,
              "a row for every message");

// One message: `prefix`, then `format` with its arguments; an argument the
// format does not name is passed over.
void WriteWith(const char* prefix, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(prefix, format, args);
  va_end(args);
}

}  // namespace

void Report(Message message, const char* text, long number) {
  const MessageText& entry = MESSAGES[message];
  WriteWith(entry.prefix, entry.format, text, number);
}

void ReportUsage() {
  static const char* const lines[] = {
      "Usage:\tincsift [options] files...\n",
      "\tOptions:\t-tN\tN char tab stops\n",
      "\t\t\t-lN\tOutput line width of N chars\n",
      "\t\t\t@file\tTake arguments from file\n",
  };
  for (const char* line : lines) ReportError("%s", line);
}

void HoldMessages(int on) { State.holding = on; }

void WriteHeldMessages() {
  if (State.used != 0) PlatformWriteError(State.bytes, State.used);
  DropHeldMessages();
}

void DropHeldMessages() {
  PlatformRelease(State.bytes);
  State = Messages();
}

void AssertionFailed(const char* expression, const char* file, int line) {
  WriteHeldMessages();
  ReportError("Assertion failed: %s, file %s, line %d\n", expression, file,
              line);
  PlatformAbort();
}
