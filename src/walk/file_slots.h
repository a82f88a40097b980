// The include-name list: every name that the current top-level source
// includes, directly or not, each once, in the order first met.
#ifndef INCSIFT_FILE_SLOTS_H
#define INCSIFT_FILE_SLOTS_H

#include <cstddef>
#include <cstdint>

// Entries the list is created with, and the step by which it grows.
const std::uint16_t SLOT_CHUNK = 16;

// The most entries the array may have: its size in bytes was a 16-bit
// quantity at four bytes an entry.
const std::uint16_t SLOT_LIMIT = 16368;

// The list is this module's: the names below are read elsewhere, and only
// the calls below change what they show.

// Entries in the array; a multiple of SLOT_CHUNK while the list exists.
extern const std::uint16_t& SlotsAllocated;
// Names held, at FileSlot[0] to FileSlot[SlotCount - 1].
extern const std::uint16_t& SlotCount;
// The array; null while the list does not exist. Entries from SlotCount on
// are null. The array may move whenever an add grows it, the names
// themselves never do: read SlotCount and FileSlot afresh after every add.
// Only read: the entries are the list's.
extern char** const& FileSlot;

// Beside FileSlot, for the slots below SlotCount: the number each name was
// added with (NO_NUMBER for a name added by its text) and its length in
// bytes. Made with the list and never moved; null while the list does not
// exist. Only read.
extern const std::uint32_t* const& SlotNumbers;
extern const std::uint32_t* const& SlotLengths;

// Stands for "no number" where a slot's number is asked for.
const std::uint32_t NO_NUMBER = 0xFFFFFFFFu;

// Creates the list with SLOT_CHUNK null entries, and beside it the number
// and the length of every slot it can have. Returns 1, or 0 after writing
// "Out of memory\n" with FileSlot null.
int InitFileSlots();

// Frees every copy of a name and sets SlotCount to 0; the array keeps its size.
// Does nothing when the list does not exist.
void ClearFileSlots();

// Clears the list and frees the array. Does nothing when the list does not
// exist.
void FreeFileSlots();

// Appends a copy of `name` unless an equal name (byte for byte) is held;
// the check compares it with every held name. Returns 1 when the name is in
// the list afterwards, or 0 after writing "Out of memory\n", with the list
// as it was (but for a growth of the array that succeeded before the copy
// failed).
int AddFileSlot(const char* name);

// A name that the caller has numbered, in the caller's table of names by
// number: equal names have equal numbers and different names different ones
// (never NO_NUMBER), for as long as the list lives. `text` (zero-terminated)
// and `length` are the caller's and stay unchanged where they are until the
// list is cleared. `listed` is the list's own mark: the caller sets it to 0
// when it numbers the name, and leaves it alone after.
struct NumberedName {
  const char* text;
  std::uint32_t length;
  std::uint64_t listed;
};

// Adds names[numbers[0]] to names[numbers[count - 1]] in turn, each as
// AddFileSlot adds a name, but for the copy: the list keeps the text where
// it stands. A name is checked by its number, and by its text only against
// the names held by their texts. Returns 1, or 0 at the first name that
// fails, after the message, with the names before it added.
int AddNumberedSlots(const std::uint32_t* numbers, std::size_t count,
                     NumberedName* names);

// A run of numbered names to add: numbers[0] to numbers[count - 1].
struct NumberedRun {
  const std::uint32_t* numbers;
  std::size_t count;
};

// Adds the runs runs[0] to runs[count - 1] in turn, each as
// AddNumberedSlots adds its names, in one call. Returns 1, or 0 at the
// first name that fails, after the message, with the names before it
// added.
int AddNumberedRuns(const NumberedRun* runs, std::size_t count,
                    NumberedName* names);

#endif
