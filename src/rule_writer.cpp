#include "rule_writer.h"

#include <cstdint>
#include <cstring>

#include "extra_rules.h"
#include "file_slots.h"
#include "platform.h"
#include "settings.h"

namespace {

// Every count of the writer is a 16-bit unsigned number and wraps as one;
// the output shows it (tab sizes near 65535, line widths below 2).
inline std::uint16_t U16(unsigned value) {
  return static_cast<std::uint16_t>(value);
}

// The rule is composed here and handed to the output in few large pieces.
const std::size_t STAGE_SIZE = 16 * 1024;
char Stage[STAGE_SIZE];
std::size_t Staged = 0;

void DrainStage() {
  PlatformWriteOutput(Stage, Staged);
  Staged = 0;
}

inline void PutChar(char c) {
  if (Staged == STAGE_SIZE) DrainStage();
  Stage[Staged++] = c;
}

inline void PutString(const char* s, std::size_t length) {
  if (length > STAGE_SIZE - Staged) {
    DrainStage();
    if (length > STAGE_SIZE) {
      PlatformWriteOutput(s, length);
      return;
    }
  }
  std::memcpy(Stage + Staged, s, length);
  Staged += length;
}

// Copies the `length` bytes of a name to `to`: a name of 8 to 16 bytes, as
// most are, in two overlapping words rather than a call.
inline void CopyName(char* to, const char* from, std::size_t length) {
  if (length - 8 <= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + length - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
    return;
  }
  std::memcpy(to, from, length);
}

// The names of a rule that all fit on its first line, from `column` on,
// below `threshold` (so that no count wraps), and all in the stage: each
// after a blank, without a check for each. Returns 0, having written
// nothing, for a rule that is not so.
int WriteOnOneLine(std::uint16_t column, std::uint16_t threshold,
                   std::uint16_t count, char* const* names,
                   const std::uint32_t* lengths) {
  const std::size_t listed = count;
  std::size_t bytes = listed;  // the blanks
  for (std::size_t i = 0; i < listed; i++) bytes += lengths[i];
  if (column + bytes >= threshold || bytes > STAGE_SIZE) return 0;
  if (bytes > STAGE_SIZE - Staged) DrainStage();
  char* to = Stage + Staged;
  for (std::size_t i = 0; i < listed; i++) {
    std::size_t length = lengths[i];
    *to = ' ';
    CopyName(to + 1, names[i], length);
    to += length + 1;
  }
  Staged += bytes;
  return 1;
}

// Writes tabs until `column` reaches `target`; returns the new column.
std::uint16_t AdvanceTo(std::uint16_t column, std::uint16_t target,
                        std::uint16_t tab) {
  while (column < target) {
    PutChar('\t');
    column = U16(U16(U16(column + tab) / tab) * tab);
  }
  return column;
}

// The names of a rule from `column` on, each behind a blank or at the
// start of a continuation line; with `omit` the missing files are left
// out. Ends the rule's line and hands it to the output.
void WriteNames(std::uint16_t column, std::uint16_t dependencyColumn,
                std::uint16_t tab, std::size_t count, char* const* names,
                const std::uint32_t* lengths, bool omit) {
  const std::uint16_t threshold = U16(LineWidth - 2);
  if (!omit && count <= 0xFFFFu &&
      WriteOnOneLine(column, threshold, static_cast<std::uint16_t>(count),
                     names, lengths)) {
    PutChar('\n');
    DrainStage();
    return;
  }
  // The stage's fill is kept here while names are copied, since a store of
  // a character could otherwise be any variable's.
  std::size_t staged = Staged;
  for (std::size_t i = 0; i < count; i++) {
    std::size_t bytes = lengths[i];
    if (omit && IsMissingFile(names[i], bytes)) continue;
    std::uint16_t length = U16(static_cast<unsigned>(bytes));
    if (U16(column + length + 1) < threshold) {
      // The blank and the name in one piece, when they fit the stage.
      if (bytes < STAGE_SIZE - staged) {
        Stage[staged] = ' ';
        CopyName(Stage + staged + 1, names[i], bytes);
        staged += bytes + 1;
        column = U16(column + length + 1);
        continue;
      }
      Staged = staged;
      PutChar(' ');
    } else {
      Staged = staged;
      PutString(" \\\n", 3);
      column = AdvanceTo(0, dependencyColumn, tab);
    }
    PutString(names[i], bytes);
    column = U16(column + length + 1);
    staged = Staged;
  }
  Staged = staged;
  PutChar('\n');
  DrainStage();
}

inline std::uint16_t DependencyColumn(std::uint16_t tab) {
  return U16(U16(U16(tab + 13) / tab) * tab);
}

}  // namespace

void WriteDependencyRule(const char* path, const SourceKind* kind) {
  const std::uint16_t tab = TabSize;
  const std::uint16_t dependencyColumn = DependencyColumn(tab);

  // The stem is written whole; only the column count is taken modulo 65536.
  std::size_t stemBytes = std::strlen(path) - kind->SourceExtLen;
  std::uint16_t stemLength = U16(static_cast<unsigned>(stemBytes));

  // The target: the prefix, the stem and the object extension.
  PutString(TargetPrefix, TargetPrefixLength);
  std::uint16_t column = U16(static_cast<unsigned>(TargetPrefixLength));
  PutString(path, stemBytes);
  column = U16(column + stemLength);
  if (ObjectExtension != nullptr && MakesObject(kind)) {
    PutString(ObjectExtension, ObjectExtensionLength);
    column = U16(column + static_cast<unsigned>(ObjectExtensionLength));
  } else {
    PutString(kind->ObjectExt, kind->ObjectExtLen);
    column = U16(column + kind->ObjectExtLen);
  }
  PutChar(':');
  column = U16(column + 1);
  column = AdvanceTo(column, dependencyColumn, tab);

  PutString(path, stemBytes);
  column = U16(column + stemLength);
  PutString(kind->SourceExt, kind->SourceExtLen);
  column = U16(column + kind->SourceExtLen);

  // The list does not change while its rule is written.
  WriteNames(column, dependencyColumn, tab, SlotCount, FileSlot, SlotLengths,
             OmitMissing && MissingFileCount() != 0);
}

void WriteListRule(const char* target, char* const* names,
                   const std::uint32_t* lengths, std::size_t count) {
  const std::uint16_t tab = TabSize;
  const std::uint16_t dependencyColumn = DependencyColumn(tab);
  std::size_t targetBytes = std::strlen(target);
  PutString(target, targetBytes);
  PutChar(':');
  std::uint16_t column = U16(static_cast<unsigned>(targetBytes) + 1);
  if (count > 0) {
    column = AdvanceTo(column, dependencyColumn, tab);
    PutString(names[0], lengths[0]);
    column = U16(column + static_cast<unsigned>(lengths[0]));
  }
  WriteNames(column, dependencyColumn, tab, count == 0 ? 0 : count - 1,
             names + 1, lengths + 1, false);
}

void WriteEmptyRule(const char* name, std::size_t length) {
  PutString(name, length);
  PutString(":\n", 2);
  DrainStage();
}
