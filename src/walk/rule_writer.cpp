#include "walk/rule_writer.h"

#include <cstdint>
#include <cstring>

#include "base/output.h"
#include "base/settings.h"
#include "walk/extra_rules.h"
#include "walk/file_slots.h"

namespace {

// Every count of the writer is a 16-bit unsigned number and wraps as one;
// the output shows it (tab sizes near 65535, line widths below 2).
inline std::uint16_t U16(unsigned value) {
  return static_cast<std::uint16_t>(value);
}

// A rule is composed in the stage and handed to the output in a few large
// pieces: the output takes each piece with a call of its own.
const std::size_t STAGE_SIZE = RULE_STAGE_SIZE;

// The writer's state: only the stage's bytes, whose content lasts no longer
// than one call that writes a rule. A rule staged for a job (StageRule) is
// put into the job's own stage instead.
struct RuleWriter {
  char stageBytes[STAGE_SIZE];
};

RuleWriter State;

// What the rule being written has put into the stage: the first `used`
// bytes of `bytes` (STAGE_SIZE of them). Each call that writes a rule has its
// own, and hands what it holds on before it returns: to the output, or with
// `staged` to the end of that piece of memory.
struct Stage {
  std::size_t used;
  char* bytes;
  StagedRule* staged;
};

// Appends the `length` bytes at `bytes` to `staged` as a piece, or marks it
// failed.
void Append(StagedRule* staged, const char* bytes, std::size_t length) {
  if (staged->failed) return;
  if (staged->pieceCount == staged->pieceCapacity) {
    std::size_t count =
        staged->pieceCapacity < 8 ? 8 : staged->pieceCapacity * 2;
    void* grown =
        staged->heap.resize(staged->pieces, count * sizeof(std::size_t));
    if (grown == nullptr) {
      staged->failed = 1;
      return;
    }
    staged->pieces = static_cast<std::size_t*>(grown);
    staged->pieceCapacity = count;
  }
  if (staged->size - staged->used < length) {
    std::size_t size = staged->size < STAGE_SIZE ? STAGE_SIZE : staged->size;
    while (size - staged->used < length) size *= 2;
    char* grown = static_cast<char*>(staged->heap.resize(staged->bytes, size));
    if (grown == nullptr) {
      staged->failed = 1;
      return;
    }
    staged->bytes = grown;
    staged->size = size;
  }
  // A piece of nothing is a call all the same, with nothing to copy.
  if (length != 0) std::memcpy(staged->bytes + staged->used, bytes, length);
  staged->used += length;
  staged->pieces[staged->pieceCount++] = length;
}

void Hand(Stage* stage, const char* bytes, std::size_t length) {
  if (stage->staged != nullptr)
    Append(stage->staged, bytes, length);
  else
    WriteOutput(bytes, length);
}

void Drain(Stage* stage) {
  Hand(stage, stage->bytes, stage->used);
  stage->used = 0;
}

// Copies a name of 8 to 32 bytes to `to` in two overlapping pieces, of 8
// bytes up to 16 and of 16 beyond, rather than a call.
inline void CopyShort(char* to, const char* from, std::size_t length) {
  if (length <= 16) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + length - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + length - 8, &tail, 8);
  } else {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + length - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + length - 16, tail, 16);
  }
}

// Copies `length` bytes to `to`: a name of 8 to 16 bytes, as most are,
// without a call.
inline void CopyBytes(char* to, const char* from, std::size_t length) {
  if (length - 8 <= 8) {
    CopyShort(to, from, length);
    return;
  }
  std::memcpy(to, from, length);
}

// Puts the `length` bytes at `bytes` into the stage: the one way a byte
// reaches the output from here.
inline void Put(Stage* stage, const char* bytes, std::size_t length) {
  if (length > STAGE_SIZE - stage->used) {
    Drain(stage);
    if (length > STAGE_SIZE) {
      Hand(stage, bytes, length);
      return;
    }
  }
  CopyBytes(stage->bytes + stage->used, bytes, length);
  stage->used += length;
}

// Writes tabs until `column` reaches `target`; returns the new column.
std::uint16_t AdvanceTo(Stage* stage, std::uint16_t column,
                        std::uint16_t target, std::uint16_t tab) {
  while (column < target) {
    Put(stage, "\t", 1);
    column = U16(U16(U16(column + tab) / tab) * tab);
  }
  return column;
}

// The longest name, and so the most bytes with its blank, that PutFitting
// puts.
const std::size_t FITTING_NAME = 32;

// Puts names[i] on, each behind a blank, while the next one has 8 to 32
// bytes and fits both in the stage and, as it stands, on the line: its end
// below `threshold`, with no wrap of the column. The rest go the general
// way. Returns the index of the first name not put. Kept apart, and in
// plain unsigned sums, so that its few values stay in registers.
inline std::size_t PutFitting(Stage* stage, std::uint16_t* column,
                              std::uint16_t threshold, std::size_t i,
                              std::size_t count, char* const* names,
                              const std::uint32_t* lengths) {
  std::size_t used = stage->used;
  char* const bytes = stage->bytes;
  unsigned at = *column;
  for (; i < count && used < STAGE_SIZE - FITTING_NAME; i++) {
    const std::size_t length = lengths[i];
    const unsigned after = at + static_cast<unsigned>(length) + 1;
    if (after >= threshold || length - 8 > FITTING_NAME - 8) break;
    bytes[used] = ' ';
    CopyShort(bytes + used + 1, names[i], length);
    used += length + 1;
    at = after;
  }
  stage->used = used;
  *column = U16(at);
  return i;
}

// The names of a rule from `column` on, each behind a blank or at the
// start of a continuation line; with `omit` the missing files are left
// out. Ends the rule's line and hands the rule, staged in `stage`, to the
// output: the stage is taken over, by value, so that its fill stays in a
// register while names are copied.
void PutNames(Stage stage, std::uint16_t column, std::uint16_t dependencyColumn,
              std::uint16_t tab, std::size_t count, char* const* names,
              const std::uint32_t* lengths, bool omit) {
  const std::uint16_t threshold = U16(LineWidth - 2);
  for (std::size_t i = 0; i < count; i++) {
    if (!omit) {
      i = PutFitting(&stage, &column, threshold, i, count, names, lengths);
      if (i == count) break;
    }
    const std::size_t bytes = lengths[i];
    if (omit && IsMissingFile(names[i], bytes)) continue;
    const std::uint16_t length = U16(static_cast<unsigned>(bytes));
    if (U16(column + length + 1) < threshold) {
      Put(&stage, " ", 1);
    } else {
      Put(&stage, MakeName == MAKE_WMAKE ? " &\n" : " \\\n", 3);
      column = AdvanceTo(&stage, 0, dependencyColumn, tab);
    }
    Put(&stage, names[i], bytes);
    column = U16(column + length + 1);
  }
  Put(&stage, "\n", 1);
  Drain(&stage);
}

inline std::uint16_t DependencyColumn(std::uint16_t tab) {
  return U16(U16(U16(tab + 13) / tab) * tab);
}

// The rule of the source `path`, its names names[0] to names[count - 1],
// put into `stage`; with `omit` the missing files left out.
void PutRule(Stage stage, const char* path, const SourceKind* kind,
             char* const* names, const std::uint32_t* lengths,
             std::size_t count, bool omit) {
  const std::uint16_t tab = TabSize;
  const std::uint16_t dependencyColumn = DependencyColumn(tab);

  // The stem is written whole; only the column count is taken modulo 65536.
  std::size_t stemBytes = std::strlen(path) - kind->SourceExtLen;
  std::uint16_t stemLength = U16(static_cast<unsigned>(stemBytes));

  // The target: the prefix, the stem and the object extension.
  Put(&stage, TargetPrefix, TargetPrefixLength);
  std::uint16_t column = U16(static_cast<unsigned>(TargetPrefixLength));
  Put(&stage, path, stemBytes);
  column = U16(column + stemLength);
  if (ObjectExtension != nullptr && MakesObject(kind)) {
    Put(&stage, ObjectExtension, ObjectExtensionLength);
    column = U16(column + static_cast<unsigned>(ObjectExtensionLength));
  } else {
    Put(&stage, kind->ObjectExt, kind->ObjectExtLen);
    column = U16(column + kind->ObjectExtLen);
  }
  Put(&stage, ":", 1);
  column = U16(column + 1);
  column = AdvanceTo(&stage, column, dependencyColumn, tab);

  Put(&stage, path, stemBytes);
  column = U16(column + stemLength);
  Put(&stage, kind->SourceExt, kind->SourceExtLen);
  column = U16(column + kind->SourceExtLen);

  PutNames(stage, column, dependencyColumn, tab, count, names, lengths, omit);
}

}  // namespace

void WriteDependencyRule(const char* path, const SourceKind* kind) {
  // The list does not change while its rule is written.
  PutRule(Stage{0, State.stageBytes, nullptr}, path, kind, FileSlot,
          SlotLengths, SlotCount, OmitMissing && MissingFileCount() != 0);
}

void StageRule(const char* path, const SourceKind* kind, char* const* names,
               const std::uint32_t* lengths, std::size_t count, char* stage,
               const Heap& heap, StagedRule* staged) {
  staged->heap = heap;
  PutRule(Stage{0, stage, staged}, path, kind, names, lengths, count, false);
}

void WriteNamedRule(const char* path, const SourceKind* kind,
                    char* const* names, const std::uint32_t* lengths,
                    std::size_t count) {
  PutRule(Stage{0, State.stageBytes, nullptr}, path, kind, names, lengths,
          count, false);
}

void WriteListRule(const char* target, char* const* names,
                   const std::uint32_t* lengths, std::size_t count) {
  Stage stage = {0, State.stageBytes, nullptr};
  const std::uint16_t tab = TabSize;
  const std::uint16_t dependencyColumn = DependencyColumn(tab);
  std::size_t targetBytes = std::strlen(target);
  Put(&stage, target, targetBytes);
  Put(&stage, ":", 1);
  std::uint16_t column = U16(static_cast<unsigned>(targetBytes) + 1);
  if (count > 0) {
    column = AdvanceTo(&stage, column, dependencyColumn, tab);
    Put(&stage, names[0], lengths[0]);
    column = U16(column + static_cast<unsigned>(lengths[0]));
  }
  PutNames(stage, column, dependencyColumn, tab, count == 0 ? 0 : count - 1,
           names + 1, lengths + 1, false);
}

void WriteEmptyRules(char* const* names, const std::uint32_t* lengths,
                     std::size_t count) {
  if (count == 0) return;
  Stage stage = {0, State.stageBytes, nullptr};
  // wmake checks that a target exists once its commands have run, and a
  // rule without commands counts as none: only with the check off for the
  // whole makefile does it pass a header that is gone, and then a command
  // that does nothing must stand in the rule.
  const bool wmake = MakeName == MAKE_WMAKE;
  if (wmake) Put(&stage, ".NOCHECK\n", 9);
  for (std::size_t i = 0; i < count; i++) {
    Put(&stage, names[i], lengths[i]);
    if (wmake)
      Put(&stage, ":\n\t@%null\n", 10);
    else
      Put(&stage, ":\n", 2);
  }
  Drain(&stage);
}
