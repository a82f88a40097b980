#include "walk/extra_rules.h"

#include <cstdint>
#include <cstring>

#include "base/messages.h"
#include "base/name_table.h"
#include "base/settings.h"
#include "names/dos_names.h"
#include "walk/file_slots.h"

namespace {

// The places each table begins with, and the size of its chunks of texts.
const std::size_t FIRST_TABLE_SIZE = 64;
const std::size_t TEXT_CHUNK = 16 * 1024;

constexpr NameTable NO_NAMES =
    NewNameTable(&PROGRAM_HEAP, FIRST_TABLE_SIZE, TEXT_CHUNK);

// Distinct names in the order first added.
struct ExtraState {
  NameTable phony;    // --phony-headers
  NameTable depends;  // --depend-rule
  NameTable missing;  // the current source's files that could not be opened
};

constexpr ExtraState NO_EXTRAS = {NO_NAMES, NO_NAMES, NO_NAMES};

ExtraState State = NO_EXTRAS;

// Adds the `length` bytes of `name` unless the table holds them. Returns 1,
// or 0 after writing "Out of memory\n".
int Add(NameTable* names, const char* name, std::size_t length) {
  const std::uint32_t hash = NameHash(name, length);
  std::uint32_t number;
  if (LookUpName(*names, name, length, hash) != NO_NAME ||
      AddName(names, name, length, hash, &number))
    return 1;
  Report(MSG_OUT_OF_MEMORY);
  return 0;
}

CollectedNames Collected(const NameTable& names) {
  return CollectedNames{names.texts, names.lengths, names.count};
}

// The source `path` for the output file's rule, under the name it was
// opened by: make dates only a file it finds.
int NoteOpenedSource(const char* path) {
  FoundName found;
  int result = FindName(path, &found) &&
               Add(&State.depends, found.path, std::strlen(found.path));
  ReleaseFoundName(&found);
  return result;
}

}  // namespace

void ForgetMissingFiles() {
  // The arrays and the table are kept for the next source; the texts go.
  if (State.missing.count != 0) EmptyNameTable(&State.missing);
}

int NoteMissingFile(const char* name) {
  if (!OmitMissing && !DependRule) return 1;
  return Add(&State.missing, name, std::strlen(name));
}

std::size_t MissingFileCount() { return State.missing.count; }

int IsMissingFile(const char* name, std::size_t length) {
  return State.missing.count != 0 &&
         LookUpName(State.missing, name, length, NameHash(name, length)) !=
             NO_NAME;
}

int NoteRuleFiles(const char* path) {
  if (!PhonyHeaders && !DependRule) return 1;
  if (DependRule && !NoteOpenedSource(path)) return 0;
  for (std::uint16_t slot = 0; slot < SlotCount; slot++) {
    const char* name = FileSlot[slot];
    std::size_t length = SlotLengths[slot];
    bool missing = IsMissingFile(name, length);
    if (PhonyHeaders && !(missing && OmitMissing) &&
        !Add(&State.phony, name, length))
      return 0;
    if (DependRule && !missing && !Add(&State.depends, name, length)) return 0;
  }
  return 1;
}

int NoteRuleNames(const char* path, char* const* names,
                  const std::uint32_t* lengths, std::size_t count) {
  if (!PhonyHeaders && !DependRule) return 1;
  if (DependRule && !NoteOpenedSource(path)) return 0;
  for (std::size_t i = 0; i < count; i++) {
    if (PhonyHeaders && !Add(&State.phony, names[i], lengths[i])) return 0;
    if (DependRule && !Add(&State.depends, names[i], lengths[i])) return 0;
  }
  return 1;
}

CollectedNames DependFiles() { return Collected(State.depends); }

CollectedNames PhonyNames() { return Collected(State.phony); }

void ReleaseExtraRules() {
  ReleaseNameTable(&State.phony);
  ReleaseNameTable(&State.depends);
  ReleaseNameTable(&State.missing);
  State = NO_EXTRAS;
}
