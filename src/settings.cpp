/*
 * Holds the option globals; each default stands twice, here and in the reset, so change both.
 */
#include "settings.h"

std::uint16_t TabSize = 4;
std::uint16_t LineWidth = 80;
std::uint16_t DosNames = 0;
std::uint16_t LongLines = 0;

void ResetSettings() {
  TabSize = 4;
  LineWidth = 80;
  DosNames = 0;
  LongLines = 0;
}
