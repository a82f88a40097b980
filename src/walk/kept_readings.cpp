#include "walk/kept_readings.h"

#include "base/settings.h"
#include "walk/memo_heap.h"

namespace {

const int WAYS = 2 * MATCHER_COUNT;

// Yields are kept only below this place, so that every first and count is.
const std::size_t YIELD_LIMIT = NOT_OPENED;

struct KeptState {
  // For each way, the readings of the numbers 0 to count[way] - 1; a number
  // beyond is not read that way yet. A way is given memory only once a file
  // is read that way, and only up to the numbers read.
  Kept* readings[WAYS];
  std::uint32_t count[WAYS];
  std::size_t capacity[WAYS];
  std::uint32_t* yields;
  std::size_t yieldCount, yieldCapacity;
  // For each way, by number: 1 where the file's closure is kept whole.
  std::uint8_t* closed[WAYS];
  std::size_t closedCapacity[WAYS];
};

KeptState State = {};

// Gives the reading of `number` by `way` a place, with the numbers before it
// that had none not read. Returns 0 when memory is out, with nothing changed.
int CoverReading(int way, std::uint32_t number) {
  if (number < State.count[way]) return 1;
  if (!MemoReserve(reinterpret_cast<void**>(&State.readings[way]),
                   &State.capacity[way], number + std::size_t{1}, sizeof(Kept)))
    return 0;
  for (std::uint32_t i = State.count[way]; i <= number; i++)
    State.readings[way][i] = Kept{0, NOT_READ};
  State.count[way] = number + 1;
  return 1;
}

}  // namespace

int ReadingWay(Matcher matcher) {
  return matcher + (LongLines ? MATCHER_COUNT : 0);
}

Kept KeptReading(int way, std::uint32_t number) {
  return number < State.count[way] ? State.readings[way][number]
                                   : Kept{0, NOT_READ};
}

KeptWay KeptReadings(int way) {
  return KeptWay{State.readings[way], State.count[way]};
}

const std::uint32_t* KeptYields(Kept kept) { return State.yields + kept.first; }

Recording BeginRecording() { return Recording{State.yieldCount, 1}; }

void RecordYield(Recording* recording, std::uint32_t number) {
  if (!recording->whole) return;
  if (State.yieldCount < YIELD_LIMIT &&
      MemoReserve(reinterpret_cast<void**>(&State.yields), &State.yieldCapacity,
                  State.yieldCount + 1, sizeof(std::uint32_t)))
    State.yields[State.yieldCount++] = number;
  else
    LoseYield(recording);
}

void LoseYield(Recording* recording) {
  recording->whole = 0;
  State.yieldCount = recording->first;
}

void KeepReading(Recording* recording, int way, std::uint32_t number) {
  if (!recording->whole || !CoverReading(way, number)) {
    DropRecording(recording);
    return;
  }
  State.readings[way][number] =
      Kept{static_cast<std::uint32_t>(recording->first),
           static_cast<std::uint32_t>(State.yieldCount - recording->first)};
}

void KeepUnopened(Recording* recording, int way, std::uint32_t number) {
  DropRecording(recording);
  if (CoverReading(way, number)) State.readings[way][number].count = NOT_OPENED;
}

void DropRecording(Recording* recording) {
  State.yieldCount = recording->first;
  recording->whole = 0;
}

void MarkClosed(int way, std::uint32_t number) {
  std::size_t had = State.closedCapacity[way];
  if (!MemoReserve(reinterpret_cast<void**>(&State.closed[way]),
                   &State.closedCapacity[way], number + std::size_t{1}, 1))
    return;
  for (std::size_t i = had; i < State.closedCapacity[way]; i++)
    State.closed[way][i] = 0;
  State.closed[way][number] = 1;
}

int IsClosed(int way, std::uint32_t number) {
  return number < State.closedCapacity[way] && State.closed[way][number];
}

const Kept* KeptArray(int way) { return State.readings[way]; }

const std::uint32_t* YieldArray() { return State.yields; }

void ReleaseKeptReadings() {
  for (int way = 0; way < WAYS; way++) {
    MemoRelease(State.readings[way]);
    MemoRelease(State.closed[way]);
  }
  MemoRelease(State.yields);
  State = {};
}
