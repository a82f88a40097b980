// The program entry and the argument processing.
#ifndef INCSIFT_INCSIFT_H
#define INCSIFT_INCSIFT_H

#include <cstdint>

// Response files open at once, at the most: one more "@name" fails as a
// file that cannot be opened, so a file that names itself ends.
const int RESPONSE_DEPTH_LIMIT = 64;

// Runs the program on `argv[1]` to `argv[argc - 1]`, from the default
// settings, and returns the exit
// status, 0 when every argument succeeded and 1 otherwise. Standard output
// is written out before it returns; a write to it that failed is reported
// and makes the status 1.
int ProgramEntry(int argc, char** argv);

// Processes one argument: a response file ("@file"), an option ("-tN",
// "-lN", "--dos-names", "--long-lines", "--help", "--version") or a source
// name, after its leading blanks. Returns the success flag; a failure has
// been reported. --help and --version write their text to standard output
// and return 0 as well: the run ends there, but with status 0.
int ProcessArgument(const char* argument);

// Releases what a run leaves held, module by module, and puts the settings
// back to their defaults: every module is then as before the first run.
// Every run ends with it; the output file of --output is ended apart, by
// the run's status. Safe to call again.
void ReleaseRun();

// Writes the usage text to standard error.
void Usage();

// Reads an option value: white space, an optional sign directly followed by
// digits, the digits; what follows them is ignored. Stores the number modulo
// 65536 (negated for '-') in `value` and returns 1, or returns 0 when there
// is no number.
int ReadOptionValue(const char* text, std::uint16_t* value);

#endif
