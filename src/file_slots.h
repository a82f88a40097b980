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

// Entries in the array; a multiple of SLOT_CHUNK while the list exists.
extern std::uint16_t SlotsAllocated;
// Names held, at FileSlot[0] to FileSlot[SlotCount - 1].
extern std::uint16_t SlotCount;
// The array; null while the list does not exist. Entries from SlotCount on
// are null. The array may move whenever AddFileSlot grows it, the names
// themselves never do: read SlotCount and FileSlot afresh after every add.
extern char** FileSlot;

// The list's round: a new one begins whenever the list is emptied (created,
// cleared or freed). A name added in the current round is held until the
// next begins. Never 0, and never the same twice in a run.
extern std::uint64_t SlotRound;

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

// The list's own state behind the inline AddNumberedSlot: the writable
// number and length of every slot, and how many names came without a
// number. Only file_slots.cpp and the inline adds below change them.
extern std::uint32_t* SlotNumberStore;
extern std::uint32_t* SlotLengthStore;
extern std::uint16_t UnnumberedSlots;

// AddNumberedSlot in full, with the check against unnumbered names and the
// growth of the array.
int AddNumberedSlotSlowly(const char* name, std::size_t length,
                          std::uint32_t number);

// AddFileSlot for a name of `length` bytes that the caller has numbered:
// equal names have equal numbers and different names different ones (never
// NO_NUMBER), for as long as the list lives. The caller knows that no slot
// holds `number` (it keeps the SlotRound in which it added each number), so
// the list checks the name only against the names without a number, if it
// holds any. The list keeps the name where it stands, without a copy: the
// caller keeps it there, unchanged, until the list is cleared. Same result
// and failures, but for the copy, which is never made. Inline for the
// common case: no unnumbered name held and room in the array.
inline int AddNumberedSlot(const char* name, std::size_t length,
                           std::uint32_t number) {
  if (UnnumberedSlots != 0 || SlotCount >= SlotsAllocated ||
      FileSlot == nullptr)
    return AddNumberedSlotSlowly(name, length, number);
  // The list never changes a name; the entries are not const only because
  // the copies are the list's own to free.
  FileSlot[SlotCount] = const_cast<char*>(name);
  SlotNumberStore[SlotCount] = number;
  SlotLengthStore[SlotCount] = static_cast<std::uint32_t>(length);
  SlotCount++;
  return 1;
}

// A run of offers of numbered names, for a caller that adds many at once
// and would rather not branch on whether each is to be added: BeginOffers,
// offers while OffersHaveRoom, then EndOffers. While a run is open the list
// is the run's: no other call may read or change it until EndOffers.
struct SlotOffers {
  char** names;
  std::uint32_t* numbers;
  std::uint32_t* lengths;
  std::size_t count;  // the names held, taken offers included
  std::size_t room;   // entries an offer may write below; `count` when
                      // none may be written (a name is held by its text)
};

inline SlotOffers BeginOffers() {
  return SlotOffers{FileSlot, SlotNumberStore, SlotLengthStore, SlotCount,
                    UnnumberedSlots == 0 ? SlotsAllocated : SlotCount};
}

// Whether `count` more names can be offered without growing the array.
inline bool OffersHaveRoom(const SlotOffers& run, std::size_t count) {
  return count <= run.room - run.count;
}

// The number that the name at `slot` (below run.count) was added with.
inline std::uint32_t OfferedNumber(const SlotOffers& run, std::size_t slot) {
  return run.numbers[slot];
}

// Writes a name to the entry after the run's last, and with `take` 1
// extends the run over it, as AddNumberedSlot would add it, on the same
// terms; with `take` 0 the entry is written over by the next offer.
inline void OfferSlot(SlotOffers* run, const char* name, std::size_t length,
                      std::uint32_t number, std::size_t take) {
  run->names[run->count] = const_cast<char*>(name);
  run->numbers[run->count] = number;
  run->lengths[run->count] = static_cast<std::uint32_t>(length);
  run->count += take;
}

// Ends the run: the list holds the names taken, and the entries after them
// are null again.
inline void EndOffers(const SlotOffers& run) {
  SlotCount = static_cast<std::uint16_t>(run.count);
  if (SlotCount < SlotsAllocated) FileSlot[SlotCount] = nullptr;
}

// The numbers the names were added with: SlotNumbers[slot] for a slot below
// SlotCount, NO_NUMBER for a name added by its text. Made with the list,
// never moved; null while the list does not exist. Only read.
extern const std::uint32_t* SlotNumbers;

// The lengths in bytes of the names: SlotLengths[slot] for a slot below
// SlotCount. Made with the list, never moved; null while the list does not
// exist. Only read.
extern const std::uint32_t* SlotLengths;

// The number that FileSlot[slot] was added with, or NO_NUMBER.
inline std::uint32_t SlotNumber(std::uint16_t slot) {
  return SlotNumbers[slot];
}

// The length in bytes of the name at FileSlot[slot], slot < SlotCount.
inline std::size_t SlotLength(std::uint16_t slot) { return SlotLengths[slot]; }

#endif
