// The names of the run, numbered: every distinct name met as a file name or
// an include name, once, with a number that stands for it in the list and
// in the kept readings for the rest of the run. Part of the memo: its
// memory comes from memo_heap.h, and when that runs out a name simply gets
// no number.
#ifndef INCSIFT_NAME_NUMBERS_H
#define INCSIFT_NAME_NUMBERS_H

#include <cstdint>

#include "walk/file_slots.h"

// The names by number, as the list takes them: NumberedNames()[number] for
// a number that NumberName gave. The array moves when a name is numbered;
// the texts never do, until ReleaseNameNumbers. The list writes only the
// mark it keeps in each (NumberedName).
NumberedName* NumberedNames();

// For --dos-names, the search directories and --compiler-includes, by
// number: the number of the name found for that name as written, plus 1;
// 0 while it has not been looked up (RecordFoundNumber); FOUND_NOTHING for
// a name that is listed as nothing (RecordFoundNothing). Moves as
// NumberedNames does.
const std::uint32_t* FoundNumbers();
const std::uint32_t FOUND_NOTHING = 0xFFFFFFFFu;

// Records `found` as the number of the name found for the name numbered
// `number`.
void RecordFoundNumber(std::uint32_t number, std::uint32_t found);

// Records that the name numbered `number` is listed as nothing: a name in
// angle brackets that no search directory holds, a compiler's own header.
void RecordFoundNothing(std::uint32_t number);

// Sets every entry of FoundNumbers to 0: not looked up.
void ForgetFoundNumbers();

// Finds `name` or numbers it anew, and stores its number in `number`.
// Returns 0 when the memory is out, with nothing changed.
int NumberName(const char* name, std::uint32_t* number);

// How many names are numbered: a name numbered anew gets this number.
std::uint32_t NumberedCount();

// Forgets every name and releases the memory. The list must not hold
// numbered names then.
void ReleaseNameNumbers();

#endif
