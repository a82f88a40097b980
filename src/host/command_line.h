// The argument vector made from a raw command line, for hosts whose shell
// neither splits the command line nor expands wildcards: blanks separate,
// double quotes group, backslashes escape only a double quote, and patterns
// with * or ? become the sorted names of the directory entries they match.
#ifndef INCSIFT_COMMAND_LINE_H
#define INCSIFT_COMMAND_LINE_H

#include <string>
#include <vector>

struct SplitArgument {
  std::string text;
  bool quoted;  // a quoted stretch began in it: it is never expanded
};

// Splits `line` (the command line behind the program's name) into
// arguments. The line ends at its end or at a carriage return.
std::vector<SplitArgument> SplitCommandLine(const char* line);

// Whether `name` matches `pattern`: * stands for any run of characters, ?
// for one; letters match in either case; a pattern ending in ".*" also
// matches a name without a dot.
bool MatchPattern(const char* pattern, const char* name);

// The names that `argument` stands for: itself, or for a pattern the
// matching entries of its directory, each behind the pattern's directory
// part, in byte order; a pattern that matches nothing stands for itself.
std::vector<std::string> ExpandArgument(const SplitArgument& argument);

// The whole vector for the raw command line `commandLine`: element 0 is the
// program's name as the command line gives it, quotes dropped.
std::vector<std::string> BuildArgumentVector(const char* commandLine);

#endif
