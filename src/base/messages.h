// Messages to standard error, and the program's own assertion. Every text
// the program writes to standard error is in messages.cpp and nowhere else.
#ifndef INCSIFT_MESSAGES_H
#define INCSIFT_MESSAGES_H

// Writes a message to standard error as one piece. `format` understands
// %s (a zero-terminated string), %d (an int) and %ld (a long); every other
// character is written as it stands.
void ReportError(const char* format, ...);

// Warnings: the run goes on.
void WarnCantOpen(const char* name);  // an included file

// Failures about files, each with the program's prefix.
void ReportCantOpen(const char* name);  // a source or response file
void ReportLineTooLong(const char* name, long line);
void ReportCantWriteOutput();
// The output file `name` (--output=FILE): its new file cannot be made, a
// write to it failed, or it cannot take the place of `name`.
void ReportCantCreate(const char* name);
void ReportCantWrite(const char* name);
void ReportCantReplace(const char* name);

// Failures without a prefix: memory and the arguments themselves.
void ReportOutOfMemory();
void ReportUnknownOption(const char* argument);
void ReportInvalidTabSize(const char* value);
void ReportInvalidLineWidth(const char* value);
void ReportInvalidJobCount(const char* value);
void ReportUnknownMake(const char* name);
void ReportUnrecognizedExtension(const char* name);
void ReportSecondOutputFile(const char* name);
void ReportOutputWithoutName();  // --output=
void ReportDependRuleWithoutOutput();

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
