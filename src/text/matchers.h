// The two shapes of an include line.
#ifndef INCSIFT_MATCHERS_H
#define INCSIFT_MATCHERS_H

enum Matcher {
  MATCH_C = 0,   // "#include" and a quoted name: C, C++, resource scripts
  MATCH_ASM = 1  // "include" or "INCLUDE" and a bare name: assembler
};

// How many matchers there are, for tables indexed by Matcher.
const int MATCHER_COUNT = 2;

// Each returns the include name that `line` gives, cut out in place (the
// line is changed), or null when the line is no include directive.
char* MatchCInclude(char* line);
char* MatchAsmInclude(char* line);

// The matcher `matcher` applied to `line`.
char* MatchInclude(Matcher matcher, char* line);

#endif
