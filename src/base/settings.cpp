/*
 * Holds the settings in one private State and shows them to the program as const references, so
 * readers see each change at once but cannot write. Numbers are stored as given, with no range
 * check here. The two texts go through Keep, which holds one copy of each, and ResetSettings
 * releases those copies before it restores the defaults.
 */
#include "base/settings.h"

#include <cstring>

#include "base/heap_arrays.h"
#include "base/messages.h"
#include "host/platform.h"

namespace {

// Every setting, with its default. A setting is a member here, a name
// bound to it below, and a call that sets it.
struct Settings {
  std::uint16_t tabSize = 4;
  std::uint16_t lineWidth = 80;
  std::uint16_t dosNames = 0;
  std::uint16_t longLines = 0;
  std::uint16_t phonyHeaders = 0;
  std::uint16_t omitMissing = 0;
  std::uint16_t dependRule = 0;
  std::uint16_t makeName = MAKE_POSIX;
  std::uint16_t compilerIncludes = 0;
  // Points to a literal until set, so it is never released itself; only prefixCopy is.
  const char* targetPrefix = "";
  std::size_t targetPrefixLength = 0;
  const char* objectExtension = nullptr;
  std::size_t objectExtensionLength = 0;
  // The copies that targetPrefix and objectExtension point to when set.
  char* prefixCopy = nullptr;
  char* extensionCopy = nullptr;
};

Settings State;

// Replaces `*copy` with a copy of `text`; 0 when memory is out.
int Keep(char** copy, const char* text, std::size_t* length) {
  std::size_t size = std::strlen(text);
  char* kept = CopyText(text, size);
  if (kept == nullptr) return 0;
  // Released only once the new copy exists: a failure keeps the old setting, and `text` may even
  // be the old copy.
  PlatformRelease(*copy);
  *copy = kept;
  *length = size;
  return 1;
}

}  // namespace

// These stay bound to State's members, so a reset must assign to State in place.
const std::uint16_t& TabSize = State.tabSize;
const std::uint16_t& LineWidth = State.lineWidth;
const std::uint16_t& DosNames = State.dosNames;
const std::uint16_t& LongLines = State.longLines;
const std::uint16_t& PhonyHeaders = State.phonyHeaders;
const std::uint16_t& OmitMissing = State.omitMissing;
const std::uint16_t& DependRule = State.dependRule;
const std::uint16_t& MakeName = State.makeName;
const std::uint16_t& CompilerIncludes = State.compilerIncludes;
const char* const& TargetPrefix = State.targetPrefix;
const std::size_t& TargetPrefixLength = State.targetPrefixLength;
const char* const& ObjectExtension = State.objectExtension;
const std::size_t& ObjectExtensionLength = State.objectExtensionLength;

void SetTabSize(std::uint16_t value) { State.tabSize = value; }
void SetLineWidth(std::uint16_t value) { State.lineWidth = value; }
void SetDosNames(std::uint16_t value) { State.dosNames = value; }
void SetLongLines(std::uint16_t value) { State.longLines = value; }
void SetPhonyHeaders(std::uint16_t value) { State.phonyHeaders = value; }
void SetOmitMissing(std::uint16_t value) { State.omitMissing = value; }
void SetDependRule(std::uint16_t value) { State.dependRule = value; }
void SetMakeName(std::uint16_t value) { State.makeName = value; }
void SetCompilerIncludes(std::uint16_t value) {
  State.compilerIncludes = value;
}

int SetTargetPrefix(const char* text) {
  if (!Keep(&State.prefixCopy, text, &State.targetPrefixLength)) return 0;
  // Keep has just released the copy this may still point to, so it must move on at once.
  State.targetPrefix = State.prefixCopy;
  return 1;
}

int SetObjectExtension(const char* text) {
  if (!Keep(&State.extensionCopy, text, &State.objectExtensionLength)) return 0;
  // An empty text gives a non-null pointer with length 0, which is not the null default.
  State.objectExtension = State.extensionCopy;
  return 1;
}

void ResetSettings() {
  // The assignment below overwrites these pointers, so the copies must go first.
  PlatformRelease(State.prefixCopy);
  PlatformRelease(State.extensionCopy);
  State = Settings{};
}
