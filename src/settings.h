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

// Puts every setting back to its default, as at the start of a run.
void ResetSettings();

#endif
