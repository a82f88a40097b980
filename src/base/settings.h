// The settings that the options set, read wherever they take effect. Each
// option is in force for the arguments after it. Only this module writes
// them, through the calls below; the rest of the program reads them.
#ifndef INCSIFT_SETTINGS_H
#define INCSIFT_SETTINGS_H

#include <cstddef>
#include <cstdint>

// Columns between tab stops in the rules; at least 1 whenever a rule is
// written. Set by -tN, default 4.
extern const std::uint16_t& TabSize;
// The width the rules are wrapped to. Set by -lN, default 80.
extern const std::uint16_t& LineWidth;
// Non-zero: a file name that cannot be opened as written is looked up as
// DOS would find it (see dos_names.h). Set by --dos-names, default 0.
extern const std::uint16_t& DosNames;
// Non-zero: lines of any length are read whole (see text_file.h). Set by
// --long-lines, default 0.
extern const std::uint16_t& LongLines;
// Non-zero: the names that the rules name are collected for an empty rule
// each at the end of the run (see extra_rules.h). Set by --phony-headers.
extern const std::uint16_t& PhonyHeaders;
// Non-zero: an included file that could not be opened is left out of the
// rule. Set by --omit-missing.
extern const std::uint16_t& OmitMissing;
// Non-zero: the files that the rules name are collected for the output
// file's own rule (see extra_rules.h). Set by --depend-rule.
extern const std::uint16_t& DependRule;
// Non-zero: include lines are read as the compilers and assemblers read
// them (see matchers.h): blanks after '#', names in angle brackets, quoted
// assembler names. Set by --compiler-includes, default 0.
extern const std::uint16_t& CompilerIncludes;

// The make that reads the rules: MAKE_POSIX, the default, for every make
// that continues a line with a backslash; MAKE_WMAKE for Open Watcom's
// wmake, which continues one with '&' and needs its own form of the empty
// rules. Set by --make=NAME.
enum : std::uint16_t { MAKE_POSIX, MAKE_WMAKE };
extern const std::uint16_t& MakeName;

// Written in front of every target, TargetPrefixLength bytes; "" by
// default. Set by --target-prefix=TEXT.
extern const char* const& TargetPrefix;
extern const std::size_t& TargetPrefixLength;
// The target extension of the sources that make objects, in place of their
// kind's own; null (the kind's own) by default. Set by --object-ext=EXT.
extern const char* const& ObjectExtension;
extern const std::size_t& ObjectExtensionLength;

void SetTabSize(std::uint16_t value);
void SetLineWidth(std::uint16_t value);
void SetDosNames(std::uint16_t value);
void SetLongLines(std::uint16_t value);
void SetPhonyHeaders(std::uint16_t value);
void SetOmitMissing(std::uint16_t value);
void SetDependRule(std::uint16_t value);
void SetMakeName(std::uint16_t value);
void SetCompilerIncludes(std::uint16_t value);

// Keep a copy of `text` as the prefix or the extension. Return 1, or 0
// after writing "Out of memory\n", with the setting as it was.
int SetTargetPrefix(const char* text);
int SetObjectExtension(const char* text);

// Puts every setting back to its default, as at the start of a run, and
// releases the copies that the settings hold.
void ResetSettings();

#endif
