#include "settings.h"

std::uint16_t TabSize = 4;
std::uint16_t LineWidth = 80;

void ResetSettings() {
  TabSize = 4;
  LineWidth = 80;
}
