// The dependency rule of one top-level source, on standard output.
#ifndef INCSIFT_RULE_WRITER_H
#define INCSIFT_RULE_WRITER_H

#include <cstddef>
#include <cstdint>

#include "base/heap_arrays.h"
#include "base/source_kinds.h"

// Each continued line ends in " \", or for wmake (MakeName) in " &".
//
// Writes "target: path names..." for the source `path` of the kind `kind`,
// the names taken from the include-name list, wrapped against LineWidth with
// tab stops every TabSize columns. The target is TargetPrefix, the stem of
// `path` and the kind's object extension (ObjectExtension in its place for
// a kind that makes objects); with OmitMissing the missing files of the
// source (extra_rules.h) are left out. `path` ends with kind->SourceExt and is
// longer than it; TabSize is at least 1. Reads the settings and the list,
// changes neither, and allocates nothing. The whole rule has reached the
// output when it returns.
void WriteDependencyRule(const char* path, const SourceKind* kind);

// The bytes of a rule staged for a rule job (rule_jobs.h): `used` of them at
// `bytes`, which has room for `size`, in `pieceCount` pieces of pieces[i]
// bytes, each a piece WriteDependencyRule would hand to the output with a
// call of its own (the output's buffer is written out where a piece does
// not fit); `failed` once memory ran out for them. The memory is `heap`'s,
// the owner's to release there.
struct StagedRule {
  char* bytes;
  std::size_t used, size;
  std::size_t* pieces;
  std::size_t pieceCount, pieceCapacity;
  int failed;
  Heap heap;
};

// The size of the stage StageRule takes.
const std::size_t RULE_STAGE_SIZE = 16 * 1024;

// The rule WriteDependencyRule would write for the source `path` of the
// kind `kind` with names[0] to names[count - 1] (lengths[i] bytes) in the
// list and no missing files, appended to `staged` instead of the output,
// through `stage` (RULE_STAGE_SIZE bytes of the caller's), its memory taken
// from `heap`. Reads the settings, which must not change meanwhile, and
// nothing else of the program's: any thread may call it.
void StageRule(const char* path, const SourceKind* kind, char* const* names,
               const std::uint32_t* lengths, std::size_t count, char* stage,
               const Heap& heap, StagedRule* staged);

// The same rule written to the output, in the same pieces, as
// WriteDependencyRule writes it; allocates nothing.
void WriteNamedRule(const char* path, const SourceKind* kind,
                    char* const* names, const std::uint32_t* lengths,
                    std::size_t count);

// Writes "target: names..." in the same layout, the first of the `count`
// names where a source's path stands; "target:" alone without names.
void WriteListRule(const char* target, char* const* names,
                   const std::uint32_t* lengths, std::size_t count);

// Writes an empty rule for each of the `count` names, names[i] with
// lengths[i] bytes: "name:" on a line. For wmake (MakeName) ".NOCHECK" on
// a line first, and each rule with the command "@%null"; nothing at all
// without names.
void WriteEmptyRules(char* const* names, const std::uint32_t* lengths,
                     std::size_t count);

#endif
