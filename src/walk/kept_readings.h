// The kept readings: what each file's reading yielded, by the file's number
// (name_numbers.h) and the way it was read, kept for the run so that a file
// is read once and replayed wherever else it is met. Part of the memo: its
// memory comes from memo_heap.h, and a reading that cannot be kept whole is
// not kept, so that the file is read again.
#ifndef INCSIFT_KEPT_READINGS_H
#define INCSIFT_KEPT_READINGS_H

#include <cstddef>
#include <cstdint>

#include "text/matchers.h"

// The way a file is read with `matcher` under the line rule in force: one
// way for each matcher and each line rule, since either may change what
// the lines yield.
int ReadingWay(Matcher matcher);

// What one reading of a file yielded: the `count` numbers from
// KeptYields(kept) on, when it was read to its end; else NOT_READ or
// NOT_OPENED in `count`.
struct Kept {
  std::uint32_t first;
  std::uint32_t count;
};

const std::uint32_t NOT_READ = 0xFFFFFFFFu;    // not read that way yet
const std::uint32_t NOT_OPENED = 0xFFFFFFFEu;  // could not be opened

// The reading of the file numbered `number` by `way`; NOT_READ for a number
// never kept, NO_NUMBER included.
Kept KeptReading(int way, std::uint32_t number);

// The readings of one way, for a caller that looks up many in a row: valid
// until a reading is kept.
struct KeptWay {
  const Kept* readings;
  std::uint32_t count;
};

KeptWay KeptReadings(int way);

// KeptReading(way, number) for the way `kept` holds.
inline Kept KeptIn(const KeptWay& kept, std::uint32_t number) {
  return number < kept.count ? kept.readings[number] : Kept{0, NOT_READ};
}

// The numbers that a kept reading yielded; valid until a yield is recorded.
const std::uint32_t* KeptYields(Kept kept);

// A reading being recorded, one at a time: its owner begins it, records
// each yield while the file is read, and keeps or drops it at the end.
struct Recording {
  std::size_t first;  // where its yields begin
  int whole;          // 0 once a yield could not be recorded
};

Recording BeginRecording();

// Records the yield `number`. When memory is out the recording is no longer
// whole, and records nothing more.
void RecordYield(Recording* recording, std::uint32_t number);

// Marks a yield that has no number: the recording is no longer whole.
void LoseYield(Recording* recording);

// Keeps a whole recording as the reading of the file numbered `number` by
// `way`, or drops one that is not whole (or that finds no memory).
void KeepReading(Recording* recording, int way, std::uint32_t number);

// Keeps that the file numbered `number` could not be opened `way`; the
// recording, of nothing, ends.
void KeepUnopened(Recording* recording, int way, std::uint32_t number);

// Ends a recording without keeping it: a part of a file's yields must never
// be replayed as the whole.
void DropRecording(Recording* recording);

// Marks the file numbered `number` closed `way`: its reading, and the
// reading of every file its lines lead to, directly or not, is kept, and
// none of them is a file that could not be opened; so that a rule job
// (rule_jobs.h) can follow its closure without the walk. A mark that finds
// no memory is not made.
void MarkClosed(int way, std::uint32_t number);

// Whether the file numbered `number` is marked closed `way`.
int IsClosed(int way, std::uint32_t number);

// The readings of `way` by number, and the yields, as they stand: for the
// rule jobs, which read them only while the memo does not move (its heap
// waits for them, rule_jobs.h) and only where a closed file leads.
const Kept* KeptArray(int way);
const std::uint32_t* YieldArray();

// Forgets every reading and releases the memory.
void ReleaseKeptReadings();

#endif
