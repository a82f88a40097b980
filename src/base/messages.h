// Messages to standard error, and the program's own assertion. Every text
// the program writes to standard error is in messages.cpp and nowhere else.
#ifndef INCSIFT_MESSAGES_H
#define INCSIFT_MESSAGES_H

// Writes a message to standard error as one piece. `format` understands
// %s (a zero-terminated string), %d (an int) and %ld (a long); every other
// character is written as it stands.
void ReportError(const char* format, ...);

// The messages, each a row of the table in messages.cpp, reported by
// Report with the text its %s names and the number its %ld names, if any.
enum Message : unsigned char {
  // A warning: the run goes on.
  MSG_WARN_CANT_OPEN,  // 'name': an included file

  // Failures about files, each with the program's prefix.
  MSG_CANT_OPEN,          // 'name': a source or response file
  MSG_LINE_TOO_LONG,      // 'name', the line's number
  MSG_CANT_WRITE_OUTPUT,  // standard output
  // The output file 'name' (--output=FILE): its new file cannot be made, a
  // write to it failed, or it cannot take the place of `name`.
  MSG_CANT_CREATE,
  MSG_CANT_WRITE,
  MSG_CANT_REPLACE,

  // Failures without a prefix: memory and the arguments themselves, each
  // but the first quoting its 'text'.
  MSG_OUT_OF_MEMORY,
  MSG_UNKNOWN_OPTION,          // the whole argument
  MSG_INVALID_TAB_SIZE,        // the value of -t
  MSG_INVALID_LINE_WIDTH,      // the value of -l
  MSG_INVALID_JOB_COUNT,       // the value of --jobs=
  MSG_UNKNOWN_MAKE,            // the value of --make=
  MSG_UNRECOGNIZED_EXTENSION,  // a source name
  MSG_SECOND_OUTPUT_FILE,      // the value of the second --output=
  MSG_OUTPUT_WITHOUT_NAME,     // --output=
  MSG_DEPEND_RULE_WITHOUT_OUTPUT,

  MSG_COUNT  // no message: the number of them
};

// Writes `message` to standard error as one piece, its %s replaced by
// `text` and its %ld by `number`.
void Report(Message message, const char* text = nullptr, long number = 0);

// While the walk's rule jobs are pending (rule_jobs.h), the messages of the
// sources after them are held, to be written once the jobs' rules are out:
// while HoldMessages(1) is in force every message is kept rather than
// written (or, where no memory is left to keep it, written at once), until
// HoldMessages(0), after which messages go out at once again, ahead of
// those kept; WriteHeldMessages writes those kept in one piece, and
// DropHeldMessages forgets them (the run failed before them); both end the
// holding.
void HoldMessages(int on);
void WriteHeldMessages();
void DropHeldMessages();

// The usage text, for a run without arguments.
void ReportUsage();

// Writes "Assertion failed: ..." and ends the program abnormally.
[[noreturn]] void AssertionFailed(const char* expression, const char* file,
                                  int line);

// What code that must never be reached asserts: ASSERT(FALSE), whose
// message then names "FALSE", as the program's assertions always have.
#define FALSE 0

// Guards an internal invariant that no input can break. The message quotes
// the expression as it is written here.
#define ASSERT(expression) \
  ((expression) ? (void)0 : AssertionFailed(#expression, __FILE__, __LINE__))

#endif
