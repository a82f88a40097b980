// Messages to standard error, and the program's own assertion.
#ifndef INCSIFT_MESSAGES_H
#define INCSIFT_MESSAGES_H

// Writes a message to standard error as one piece. `format` understands
// %s (a zero-terminated string), %d (an int) and %ld (a long); every other
// character is written as it stands.
void ReportError(const char* format, ...);

// Writes "Assertion failed: ..." and ends the program abnormally.
[[noreturn]] void AssertionFailed(const char* expression, const char* file,
                                  int line);

#define FALSE 0

// Guards an internal invariant that no input can break. The message quotes
// the expression as it is written here.
#define ASSERT(expression) \
  ((expression) ? (void)0 : AssertionFailed(#expression, __FILE__, __LINE__))

#endif
