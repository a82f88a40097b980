// The names of the rules written after the sources' own, collected while
// the sources' rules are written: with --depend-rule
// the output file's rule, whose prerequisites are every source and every
// opened included file that the rules named; with --phony-headers an empty
// rule for every included name that the rules named. Each name once, in
// the order first named, for the whole run.
//
// With --omit-missing or --depend-rule the included files of the current
// source that could not be opened are kept too, so that the rule writer can
// leave them out and the output file's rule never names them.
#ifndef INCSIFT_EXTRA_RULES_H
#define INCSIFT_EXTRA_RULES_H

#include <cstddef>
#include <cstdint>

// Forgets the missing files of the source before; called for every
// top-level source before its scan.
void ForgetMissingFiles();

// Keeps `name`, an included file of the current source that could not be
// opened, when a setting asks for the missing files. Returns 1, or 0 after
// writing "Out of memory\n".
int NoteMissingFile(const char* name);

// How many missing files are kept for the current source.
std::size_t MissingFileCount();

// Whether the `length` bytes of `name` are a missing file of the current
// source.
int IsMissingFile(const char* name, std::size_t length);

// After the rule of the source `path` is written: collects the names of
// the include-name list, and `path` under the name it was opened by (the
// path found on disk with --dos-names), as the settings ask. Returns 1, or 0
// after writing "Out of memory\n".
int NoteRuleFiles(const char* path);

// NoteRuleFiles for a rule written from names[0] to names[count - 1]
// (lengths[i] bytes) rather than the list, none of them missing.
int NoteRuleNames(const char* path, char* const* names,
                  const std::uint32_t* lengths, std::size_t count);

// Names collected: `count` of them, names[i] with lengths[i] bytes, in
// the order first named.
struct CollectedNames {
  char* const* names;
  const std::uint32_t* lengths;
  std::size_t count;
};

// The files for the output file's rule (--depend-rule), and the names for
// the empty rules (--phony-headers).
CollectedNames DependFiles();
CollectedNames PhonyNames();

// Forgets everything collected and releases its memory.
void ReleaseExtraRules();

#endif
