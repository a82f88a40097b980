#include "ahead/queue.h"

#if INCSIFT_THREADS

#include <cstring>
#include <initializer_list>
#include <new>

#include "ahead/ahead_heap.h"
#include "base/name_table.h"

namespace {

// Each queue is an array that only the walk appends to, in blocks that
// never move: an entry is written, then counted in `published`, and the
// readers look only at what is counted. They claim places in order through
// `next`, and pass over those the walk has taken.
const std::size_t BLOCK_ENTRIES = 4096;
const std::size_t BLOCKS = 4096;
struct Queue {
  // The entries written, the walk's own: the sources and the names met are
  // counted in `published` in batches, as the walk comes to its next file.
  std::uint32_t written = 0;
  alignas(64) std::atomic<std::uint32_t> published{0};
  alignas(64) std::atomic<std::uint32_t> next{0};
  // Sources only: one past the last place the walk took.
  alignas(64) std::atomic<std::uint32_t> walkAt{0};
  Entry* blocks[BLOCKS] = {};
};

// The names the readers met so far, by one bit of their hash each: a
// reader hands over only a name whose bit it was the first to set (the
// walk's own table then passes over one it queued before). Two pages: each
// page that a run touches first costs it as much as reading a few files.
const std::size_t SEEN_WORDS = 1024;  // 2^16 bits

// The places the table of names begins with, and the size of its chunks
// of texts.
const std::size_t FIRST_TABLE_SIZE = 1024;
const std::size_t NAME_CHUNK = 64 * 1024;

// An entry's id: its queue << 30 | its place; NO_ENTRY for a name that has
// none, having found no memory for it.
const std::uint32_t NO_ENTRY = 0xFFFFFFFFu;

// Every member says its first value, a constant, so that nothing runs at
// start-up.
struct QueueState {
  Queue queues[QUEUES];
  alignas(64) std::atomic<MetNames*> metStack{nullptr};
  std::atomic<std::uint64_t> seen[SEEN_WORDS] = {};
  // The walk's own: the names queued, whose copies the entries point to,
  // and by each name's number the id of its latest entry. A look-up touches
  // an entry, which the readers write, only once the name is found.
  NameTable names = NewNameTable(&AHEAD_HEAP, FIRST_TABLE_SIZE, NAME_CHUNK);
  std::uint32_t* ids = nullptr;
  std::size_t idCapacity = 0;
};

QueueState State;

Entry& EntryAt(int queue, std::uint32_t place) {
  return State.queues[queue]
      .blocks[place / BLOCK_ENTRIES][place % BLOCK_ENTRIES];
}

Entry& EntryOf(std::uint32_t id) {
  return EntryAt(static_cast<int>(id >> 30), id & 0x3fffffffu);
}

// The id of the latest entry queued for `name`, whose hash is `hash`, or
// NO_ENTRY. The latest is never MOVED: a name queued again has an entry
// that is later.
std::uint32_t QueuedId(const char* name, std::size_t length,
                       std::uint32_t hash) {
  const std::uint32_t number = LookUpName(State.names, name, length, hash);
  return number == NO_NAME ? NO_ENTRY : State.ids[number];
}

// Appends an entry for the name numbered `number` to `kind`'s queue, to be
// read `way`, and makes it the name's latest. Returns 0 without the memory
// for it, else 1, or 2 when it counted the entry for the readers at once.
int Append(std::uint32_t number, QueueKind kind, std::uint8_t way,
           bool listedAtOnce) {
  Queue& queue = State.queues[kind];
  std::uint32_t place = queue.written;
  if (place >= BLOCK_ENTRIES * BLOCKS) return 0;
  Entry*& block = queue.blocks[place / BLOCK_ENTRIES];
  if (block == nullptr) {
    block = static_cast<Entry*>(
        AheadResize(nullptr, BLOCK_ENTRIES * sizeof(Entry)));
    if (block == nullptr) return 0;
  }
  Entry* entry = new (&block[place % BLOCK_ENTRIES]) Entry;
  entry->name = State.names.texts[number];
  entry->bytes = nullptr;
  entry->length = 0;
  entry->way = way;
  entry->state.store(QUEUED, std::memory_order_relaxed);
  entry->reader = 0;
  entry->named = UNNAMED;
  queue.written = place + 1;
  State.ids[number] = static_cast<std::uint32_t>(kind) << 30 | place;
  // The names the walk lists it wants soon: they are counted at once,
  // where more than one reader may take them.
  if (kind == INCLUDES && listedAtOnce) {
    queue.published.store(place + 1);
    return 2;
  }
  return 1;
}

}  // namespace

std::size_t HeldBy(const char* bytes, std::size_t length, std::uint8_t named) {
  if (named != NAMED) return length;
  NamesHead head;
  std::memcpy(&head, bytes + NamesHeadAt(length), sizeof head);
  return NamesHeadAt(length) + sizeof head + head.size;
}

std::uint8_t PackWay(ReadAheadWay way) {
  if (!way.exact) return NOT_LOOKED_IN;
  return static_cast<std::uint8_t>(LOOK_IN |
                                   (way.matcher == MATCH_ASM ? LOOK_ASM : 0) |
                                   (way.longLines ? LOOK_LONG_LINES : 0));
}

bool AnyQueued() { return State.names.count != 0; }

int QueueName(const char* name, std::size_t length, std::uint32_t hash,
              QueueKind kind, std::uint8_t way, bool listedAtOnce) {
  std::uint32_t number = LookUpName(State.names, name, length, hash);
  if (number == NO_NAME) {
    if (!ReserveOn(AHEAD_HEAP, reinterpret_cast<void**>(&State.ids),
                   &State.idCapacity, State.names.count + std::size_t{1},
                   sizeof(std::uint32_t), 1024) ||
        !AddName(&State.names, name, length, hash, &number))
      return 0;
    State.ids[number] = NO_ENTRY;
  }
  const std::uint32_t id = State.ids[number];
  if (id != NO_ENTRY) {
    if (kind != INCLUDES || id >> 30 != MET) return 0;
    Entry& met = EntryOf(id);
    std::uint8_t queued = QUEUED;
    if (!met.state.compare_exchange_strong(queued, MOVED,
                                           std::memory_order_relaxed))
      return 0;  // a reader has it
    const int appended = Append(number, INCLUDES, way, listedAtOnce);
    if (appended == 0) met.state.store(TAKEN);
    return appended == 2;
  }
  return Append(number, kind, way, listedAtOnce) == 2;
}

int PublishWritten() {
  bool any = false;
  for (QueueKind kind : {SOURCES, MET}) {
    Queue& queue = State.queues[kind];
    if (queue.published.load(std::memory_order_relaxed) == queue.written)
      continue;
    queue.published.store(queue.written);
    any = true;
  }
  return any;
}

Entry* FindQueued(const char* name, std::size_t length) {
  const std::uint32_t id = QueuedId(name, length, NameHash(name, length));
  if (id == NO_ENTRY) return nullptr;
  if (id >> 30 == SOURCES) {
    std::uint32_t place = id & 0x3fffffffu;
    std::atomic<std::uint32_t>& walkAt = State.queues[SOURCES].walkAt;
    if (place >= walkAt.load(std::memory_order_relaxed))
      walkAt.store(place + 1, std::memory_order_relaxed);
  }
  return &EntryOf(id);
}

MetNames* TakeMetNames() {
  if (State.metStack.load(std::memory_order_relaxed) == nullptr) return nullptr;
  MetNames* pushed =
      State.metStack.exchange(nullptr, std::memory_order_acquire);
  MetNames* inOrder = nullptr;
  while (pushed != nullptr) {
    MetNames* next = pushed->next;
    pushed->next = inOrder;
    inOrder = pushed;
    pushed = next;
  }
  return inOrder;
}

Entry* Claim(int queue) {
  Queue& q = State.queues[queue];
  std::uint32_t place = q.next.load(std::memory_order_relaxed);
  for (;;) {
    if (place >= q.published.load(std::memory_order_acquire)) return nullptr;
    if (!q.next.compare_exchange_weak(place, place + 1,
                                      std::memory_order_relaxed))
      continue;  // `place` is now where another reader left it
    if (queue == SOURCES && place < q.walkAt.load(std::memory_order_relaxed) +
                                        READ_AHEAD_SOURCES_LEAD) {
      place++;  // the walk's
      continue;
    }
    Entry& entry = EntryAt(queue, place);
    std::uint8_t queued = QUEUED;
    if (entry.state.compare_exchange_strong(queued, READING,
                                            std::memory_order_acquire))
      return &entry;
    place++;  // the walk's
  }
}

bool Waiting(int queue) {
  return State.queues[queue].next.load() < State.queues[queue].published.load();
}

bool MarkSeen(std::uint32_t hash) {
  const std::uint32_t bit = hash >> 16;
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  std::atomic<std::uint64_t>& word = State.seen[bit / 64];
  if ((word.load(std::memory_order_relaxed) & mask) != 0) return true;
  return (word.fetch_or(mask, std::memory_order_relaxed) & mask) != 0;
}

// Pushes `names` onto the stack, which its taker empties whole with one
// exchange.
void PushMetNames(MetNames* names) {
  MetNames* head = State.metStack.load(std::memory_order_relaxed);
  do names->next = head;
  while (!State.metStack.compare_exchange_weak(
      head, names, std::memory_order_release, std::memory_order_relaxed));
}

void ClearQueues() {
  for (int kind = 0; kind < QUEUES; kind++) {
    Queue& queue = State.queues[kind];
    std::uint32_t count = queue.written;
    for (std::uint32_t place = 0; place < count; place++)
      AheadRelease(EntryAt(kind, place).bytes);
    // Blocks are taken in order: the table of them is touched no further
    // than they go.
    for (std::size_t block = 0;
         block < BLOCKS && queue.blocks[block] != nullptr; block++) {
      AheadRelease(queue.blocks[block]);
      queue.blocks[block] = nullptr;
    }
    queue.written = 0;
    queue.published.store(0, std::memory_order_relaxed);
    queue.next.store(0, std::memory_order_relaxed);
    queue.walkAt.store(0, std::memory_order_relaxed);
  }
  for (MetNames* names = State.metStack.exchange(nullptr); names != nullptr;) {
    MetNames* next = names->next;
    AheadRelease(names);
    names = next;
  }
  for (std::atomic<std::uint64_t>& word : State.seen)
    word.store(0, std::memory_order_relaxed);
  ReleaseNameTable(&State.names);
  AheadRelease(State.ids);
  State.ids = nullptr;
  State.idCapacity = 0;
}

#endif
