#include "base/settings.h"

#include <cstring>

#include "base/messages.h"
#include "host/platform.h"

std::uint16_t TabSize = 4;
std::uint16_t LineWidth = 80;
std::uint16_t DosNames = 0;
std::uint16_t LongLines = 0;
std::uint16_t PhonyHeaders = 0;
std::uint16_t OmitMissing = 0;
std::uint16_t DependRule = 0;
const char* TargetPrefix = "";
std::size_t TargetPrefixLength = 0;
const char* ObjectExtension = nullptr;
std::size_t ObjectExtensionLength = 0;

namespace {

char* PrefixCopy = nullptr;
char* ExtensionCopy = nullptr;

// Replaces `*copy` with a copy of `text`; 0 when memory is out.
int Keep(char** copy, const char* text, std::size_t* length) {
  std::size_t size = std::strlen(text);
  char* kept = static_cast<char*>(PlatformAllocate(size + 1));
  if (kept == nullptr) {
    ReportOutOfMemory();
    return 0;
  }
  std::memcpy(kept, text, size + 1);
  PlatformRelease(*copy);
  *copy = kept;
  *length = size;
  return 1;
}

}  // namespace

int SetTargetPrefix(const char* text) {
  if (!Keep(&PrefixCopy, text, &TargetPrefixLength)) return 0;
  TargetPrefix = PrefixCopy;
  return 1;
}

int SetObjectExtension(const char* text) {
  if (!Keep(&ExtensionCopy, text, &ObjectExtensionLength)) return 0;
  ObjectExtension = ExtensionCopy;
  return 1;
}

void ResetSettings() {
  TabSize = 4;
  LineWidth = 80;
  DosNames = 0;
  LongLines = 0;
  PhonyHeaders = 0;
  OmitMissing = 0;
  DependRule = 0;
  PlatformRelease(PrefixCopy);
  PlatformRelease(ExtensionCopy);
  PrefixCopy = ExtensionCopy = nullptr;
  TargetPrefix = "";
  TargetPrefixLength = 0;
  ObjectExtension = nullptr;
  ObjectExtensionLength = 0;
}
