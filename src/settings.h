// The settings that the options set, read wherever they take effect. Each
// option is in force for the arguments after it.
#ifndef INCSIFT_SETTINGS_H
#define INCSIFT_SETTINGS_H

#include <cstdint>

// Columns between tab stops in the rules; at least 1 whenever a rule is
// written. Set by -tN, default 4.
extern std::uint16_t TabSize;
// The width the rules are wrapped to. Set by -lN, default 80.
extern std::uint16_t LineWidth;
// Non-zero: a file name that cannot be opened as written is looked up as
// DOS would find it (see dos_names.h). Set by --dos-names, default 0.
extern std::uint16_t DosNames;
// Non-zero: lines of any length are read whole (see text_file.h). Set by
// --long-lines, default 0.
extern std::uint16_t LongLines;

// Puts every setting back to its default, as at the start of a run.
void ResetSettings();

#endif
