// The shapes of an include line: the two that incsift reads by default, and
// the two that --compiler-includes reads, as the compilers and assemblers
// of the era read them.
#ifndef INCSIFT_MATCHERS_H
#define INCSIFT_MATCHERS_H

enum Matcher {
  MATCH_C = 0,    // "#include" and a quoted name: C, C++, resource scripts
  MATCH_ASM = 1,  // "include" or "INCLUDE" and a bare name: assembler
  // As MATCH_C, and blanks may stand between '#' and "include", and a name
  // may stand in angle brackets.
  MATCH_C_COMPILER = 2,
  // As MATCH_ASM, and a name may stand in single or double quotes or in
  // angle brackets.
  MATCH_ASM_COMPILER = 3
};

// How many matchers there are, for tables indexed by Matcher.
const int MATCHER_COUNT = 4;

// The matcher that reads include lines as the compilers do, for `matcher`.
inline Matcher CompilerMatcher(Matcher matcher) {
  return matcher == MATCH_ASM ? MATCH_ASM_COMPILER : MATCH_C_COMPILER;
}

// A name given in angle brackets is the compiler's to search for in its
// include directories only, never to be opened as written: the matchers
// hand it on with this byte in front of it. No line's text holds it (the
// line rule cuts a line at its first LF), so it marks no other name.
const char ANGLE_MARK = '\n';

inline bool IsAngleName(const char* name) { return name[0] == ANGLE_MARK; }

// Each returns the include name that `line` gives, cut out in place (the
// line is changed), or null when the line is no include directive.
char* MatchCInclude(char* line);
char* MatchAsmInclude(char* line);
char* MatchCompilerCInclude(char* line);
char* MatchCompilerAsmInclude(char* line);

// The matcher `matcher` applied to `line`.
char* MatchInclude(Matcher matcher, char* line);

#endif
