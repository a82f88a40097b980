#include "ahead/read_ahead.h"

#if INCSIFT_THREADS

#include <cstring>

#include "ahead/ahead_heap.h"
#include "ahead/queue.h"
#include "ahead/readers.h"
#include "ahead/rings.h"
#include "base/name_table.h"

namespace {

// Bytes handed back are taken off the budget in batches of this many.
const std::size_t RELEASE_BATCH = READ_AHEAD_BYTES / 16;

// The walk's own.
struct AheadState {
  // The way the walk reads the closure it follows now.
  std::uint8_t closureWay;
  // Bytes handed back and not yet taken off the budget: the walk says room
  // in batches, as each store to what the readers watch costs it a trip to
  // their caches.
  std::size_t releasedUnsaid;
};

AheadState State = {NOT_LOOKED_IN, 0};

void Enqueue(const char* name, std::size_t length, QueueKind kind,
             std::uint8_t way) {
  if (ReadersAsked() == 0) return;
  if (length > READ_AHEAD_FILE_LIMIT) return;  // no file has such a name
  if (QueueName(name, length, NameHash(name, length), kind, way,
                ReadersAsked() > 1))
    WakeReaders();
}

// Queues the names the readers met, in the order they were met in each
// file, while the walk reads names exactly. Those dropped otherwise keep
// their marks: they are only not read ahead of their listing.
void QueueMetNames() {
  MetNames* inOrder = TakeMetNames();
  while (inOrder != nullptr) {
    MetNames* names = inOrder;
    inOrder = names->next;
    if (State.closureWay != NOT_LOOKED_IN) {
      const Met* met = reinterpret_cast<const Met*>(names + 1);
      const char* text = reinterpret_cast<const char*>(met + names->count);
      for (std::uint32_t i = 0; i < names->count; i++) {
        QueueName(text, met[i].length, met[i].hash, MET, names->way, false);
        text += met[i].length + 1;
      }
    }
    AheadRelease(names);
  }
}

}  // namespace

int CanReadAhead() { return 1; }

void StartReadAhead(int threads) {
  if (threads > READ_AHEAD_THREADS_LIMIT) threads = READ_AHEAD_THREADS_LIMIT;
  if (threads < 2 || ReadersAsked() != 0) return;
  StartReaders(threads - 1);
}

void ReadAheadSource(const char* path, ReadAheadWay way) {
  Enqueue(path, std::strlen(path), SOURCES, PackWay(way));
}

void ReadAheadClosure(ReadAheadWay way) { State.closureWay = PackWay(way); }

void ReadAheadInclude(const char* name, std::size_t length) {
  Enqueue(name, length, INCLUDES, State.closureWay);
}

int TakeReadAhead(const char* path, AheadBytes* taken) {
  if (!AnyQueued()) return 0;
  QueueMetNames();
  if (PublishWritten()) WakeReaders();
  Entry* found = FindQueued(path, std::strlen(path));
  if (found == nullptr) return 0;
  Entry& entry = *found;
  std::uint8_t state = QUEUED;
  // A name no reader has claimed is the walk's from now on.
  if (entry.state.compare_exchange_strong(state, TAKEN,
                                          std::memory_order_acquire))
    return 0;
  if (state == READING) {
    WalkReadsAhead();
    state = WaitForReader(entry);
    QueueMetNames();  // those met in it, pushed while the walk waited
  }
  if (state != READ) return 0;
  entry.state.store(TAKEN, std::memory_order_relaxed);
  taken->bytes = entry.bytes;
  taken->length = entry.length;
  taken->reader = entry.reader;
  taken->named = entry.named;
  taken->way = entry.way;
  entry.bytes = nullptr;
  return 1;
}

int TakenNames(const AheadBytes* taken, ReadAheadWay way, const char** names,
               std::uint32_t* count) {
  if (taken->named == UNNAMED || taken->way != PackWay(way)) return 0;
  *count = 0;
  *names = nullptr;
  if (taken->named == NAMED) {
    const char* at = taken->bytes + NamesHeadAt(taken->length);
    NamesHead head;
    std::memcpy(&head, at, sizeof head);
    *count = head.count;
    *names = at + sizeof head;
  }
  return 1;
}

void ReleaseReadAhead(AheadBytes* taken) {
  // Counted before the buffer goes back, which its reader may free at once.
  State.releasedUnsaid += HeldBy(taken->bytes, taken->length, taken->named);
  if (taken->reader == WALK_READER)
    AheadRelease(taken->bytes);
  else
    PutSpent(taken->reader, taken->bytes);
  if (State.releasedUnsaid >= RELEASE_BATCH) {
    GiveRoom(State.releasedUnsaid);
    State.releasedUnsaid = 0;
  }
  *taken = AheadBytes{};
}

void StopReadAhead() {
  if (ReadersAsked() == 0) return;
  ClearRings(StopReaders());
  ClearQueues();
  State = {NOT_LOOKED_IN, 0};
}

#else  // a host without threads reads nothing ahead

int CanReadAhead() { return 0; }
void StartReadAhead(int) {}
void ReadAheadSource(const char*, ReadAheadWay) {}
void ReadAheadClosure(ReadAheadWay) {}
void ReadAheadInclude(const char*, std::size_t) {}
int TakeReadAhead(const char*, AheadBytes*) { return 0; }
int TakenNames(const AheadBytes*, ReadAheadWay, const char**, std::uint32_t*) {
  return 0;
}
void ReleaseReadAhead(AheadBytes*) {}
void StopReadAhead() {}

#endif
