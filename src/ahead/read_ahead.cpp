#include "ahead/read_ahead.h"

#include <cstdlib>
#include <cstring>

#include "base/hash_table.h"
#include "host/platform.h"
#include "text/line_rule.h"
#include "text/matchers.h"
#include "text/text_file.h"

#if INCSIFT_THREADS

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

enum State : std::uint8_t {
  QUEUED,   // waiting for a reader
  READING,  // a reader has it
  READ,     // its bytes are here, for the walk to take
  LEFT,     // the walk's to open: no regular file, not readable, or too big
  TAKEN,    // the walk has had it: its bytes, or the name from the queue
  MOVED     // queued again by the walk, among the names it listed
};

// The names the walk has listed, which it wants first; the sources it
// will come to; and the names the readers met, which it may want later.
enum QueueKind { INCLUDES = 0, SOURCES = 1, MET = 2, QUEUES = 3 };

// A name queued. The walk writes `name` before the entry is published and
// never again. Whoever moves `state` out of QUEUED owns the name: a reader
// (to READING) writes `bytes` and `length` before it stores READ or LEFT,
// and the walk reads them only after it has seen that; the walk opens the
// file itself (to TAKEN), or has queued the name again (to MOVED).
struct Entry {
  const char* name;  // a copy in NameChunks
  char* bytes;
  std::uint32_t length;
  std::uint8_t way;  // how the walk will read it: see PackWay
  std::atomic<std::uint8_t> state;
  std::uint8_t reader;  // which one read `bytes`
  std::uint8_t named;   // what `bytes` hold beyond the file's: see Named
};

// What a reader hands the walk with a file's bytes: nothing more, or every
// name of its include lines (see AttachNames), of which there may be none.
// Behind the bytes of a file NAMED stand a spare byte, a NamesHead, then
// the names, each ended by a NUL.
enum Named : std::uint8_t { UNNAMED, NO_NAMES, NAMED };
struct NamesHead {
  std::uint32_t count;
  std::uint32_t size;  // of the names, in bytes
};

// Where the NamesHead stands in the buffer of a file of `length` bytes.
inline std::size_t NamesHeadAt(std::size_t length) { return length + 1; }

// A way in the byte of an entry: NOT_LOOKED_IN for a file that the readers
// do not look in, or the matcher and the line rule.
const std::uint8_t NOT_LOOKED_IN = 0;
// LOOK_IN only tells a way apart from NOT_LOOKED_IN.
const std::uint8_t LOOK_IN = 1, LOOK_ASM = 2, LOOK_LONG_LINES = 4;

std::uint8_t PackWay(ReadAheadWay way) {
  if (!way.exact) return NOT_LOOKED_IN;
  return static_cast<std::uint8_t>(LOOK_IN |
                                   (way.matcher == MATCH_ASM ? LOOK_ASM : 0) |
                                   (way.longLines ? LOOK_LONG_LINES : 0));
}

// The include names that a reader met in a file it read and that no
// reader had met before, for the walk to queue: a block of the reader's own, in
// a stack that the readers push onto and the walk empties. After the header
// come `count` Met records, then the names, each ended by a NUL.
struct Met {
  std::uint32_t hash;
  std::uint32_t length;
};
struct MetNames {
  MetNames* next;
  std::uint32_t count;
  std::uint8_t way;  // that of the file they were met in
};
alignas(64) std::atomic<MetNames*> MetStack{nullptr};

// Pushes `node`, linked by its `next`, onto a stack of such nodes, which its
// taker empties whole with one exchange.
template <typename Node>
void PushOnto(std::atomic<Node*>& stack, Node* node) {
  Node* head = stack.load(std::memory_order_relaxed);
  do node->next = head;
  while (!stack.compare_exchange_weak(head, node, std::memory_order_release,
                                      std::memory_order_relaxed));
}

// The names the readers met so far, by one bit of their hash each: a
// reader hands over only a name whose bit it was the first to set (the
// walk's own table then passes over one it queued before). A name passed
// over that no reader met before (two hashes on one bit) is only not read
// ahead of its listing. Two pages: each page that a run touches first
// costs it as much as reading a few files.
const std::size_t SEEN_WORDS = 1024;  // 2^16 bits
std::atomic<std::uint64_t> Seen[SEEN_WORDS];

// Marks `hash` as met; returns whether it was before.
bool MarkSeen(std::uint32_t hash) {
  const std::uint32_t bit = hash >> 16;
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  std::atomic<std::uint64_t>& word = Seen[bit / 64];
  if ((word.load(std::memory_order_relaxed) & mask) != 0) return true;
  return (word.fetch_or(mask, std::memory_order_relaxed) & mask) != 0;
}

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
Queue Queues[QUEUES];

alignas(64) std::atomic<std::size_t> BytesHeld{0};  // read, not yet released
alignas(64) std::atomic<bool> Stopping{false};

// Sleeping. A reader out of work watches the queues for a while first, as
// names come in bursts a few microseconds apart and a sleep and a wake cost
// more than that; then it marks Asleep, looks once more and sleeps. The
// walk wakes the sleepers only when Asleep is marked, and clears it, so
// that it makes no call into the host while the readers are awake. The
// walk, waiting for a file a reader is in the middle of, watches its state
// first too, and only then sleeps, marked by WalkAsleep. Each side stores
// its mark or its work before it looks at the other's (all in one order),
// so that one of the two always sees the other.
alignas(64) std::atomic<bool> Asleep{false};
alignas(64) std::atomic<bool> WalkAsleep{false};
std::mutex SleepLock;
std::condition_variable ReadersWake, WalkWake;
// A reader watching looks at what the walk writes only every WATCH_PAUSES
// pauses, so as not to take the walk's cache lines from it all the time.
const int WATCH_PAUSES = 64;
const int READER_WATCHES = 300;  // some hundreds of microseconds in all
const int WALK_WATCHES = 20000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

Entry& EntryAt(int queue, std::uint32_t place) {
  return Queues[queue].blocks[place / BLOCK_ENTRIES][place % BLOCK_ENTRIES];
}

// The readers. The walk starts the first, which starts the others (each
// start costs the starter a good part of a millisecond), and says in
// Started how many run.
std::thread* Readers = nullptr;
int ReadersAsked = 0;  // the walk's; set before the readers start
// The processor the walk ran on as it started the first reader, which the
// readers keep off; and the one the first reader ran on as it started the
// others, which they keep off too.
int WalkProcessor = -1;
int StarterProcessor = -1;
std::atomic<int> Started{0};

// The walk's own from here on.
// The way the walk reads the closure it follows now.
std::uint8_t ClosureWay = NOT_LOOKED_IN;
// The names queued, each by the id of its entry (its queue << 30 | its
// place) under its hash. The hash is held with the id, so that a look-up
// touches an entry that the readers write only where the hashes agree.
HashTable Queued = {};
const std::size_t FIRST_TABLE_SIZE = 1024;
// Bytes released and not yet taken off BytesHeld: the walk says room in
// batches, as each store to what the readers watch costs it a trip to
// their caches.
std::size_t ReleasedUnsaid = 0;
const std::size_t RELEASE_BATCH = READ_AHEAD_BYTES / 16;
// The copies of the names, in chunks that never move.
const std::size_t NAME_CHUNK = 64 * 1024;
char** NameChunks = nullptr;
std::size_t NameChunkCount = 0, NameChunkCapacity = 0;
std::size_t ChunkUsed = 0, ChunkSize = 0;  // of the last chunk

Entry& EntryOf(std::uint32_t id) {
  return EntryAt(static_cast<int>(id >> 30), id & 0x3fffffffu);
}

// The id of the entry queued for `name`, whose hash is `hash`, or
// TABLE_NONE. An entry that was queued again is passed over for the later
// one.
std::uint32_t QueuedId(const char* name, std::size_t length,
                       std::uint32_t hash) {
  TableSearch search = BeginSearch(Queued, hash);
  for (std::uint32_t id; (id = NextFound(Queued, &search)) != TABLE_NONE;) {
    const Entry& entry = EntryOf(id);
    if (std::strncmp(entry.name, name, length) == 0 &&
        entry.name[length] == '\0' &&
        entry.state.load(std::memory_order_relaxed) != MOVED)
      return id;
  }
  return TABLE_NONE;
}

// Gives the table room for one name more. Returns 0 when memory is out.
int TableRoom() {
  const std::size_t size = TableSizeForOneMore(Queued, FIRST_TABLE_SIZE);
  if (size == Queued.size) return 1;
  void* places = std::malloc(size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  std::free(MoveTable(&Queued, static_cast<TablePlace*>(places), size));
  return 1;
}

// Stores the `length` bytes of `name` and a NUL in the chunks. Returns
// where, or null when memory is out.
const char* StoreName(const char* name, std::size_t length) {
  if (ChunkSize - ChunkUsed < length + 1) {
    std::size_t size = length + 1 > NAME_CHUNK ? length + 1 : NAME_CHUNK;
    if (NameChunkCount == NameChunkCapacity) {
      std::size_t grown = NameChunkCapacity < 16 ? 16 : NameChunkCapacity * 2;
      void* moved = std::realloc(NameChunks, grown * sizeof(char*));
      if (moved == nullptr) return nullptr;
      NameChunks = static_cast<char**>(moved);
      NameChunkCapacity = grown;
    }
    char* chunk = static_cast<char*>(std::malloc(size));
    if (chunk == nullptr) return nullptr;
    NameChunks[NameChunkCount++] = chunk;
    ChunkUsed = 0;
    ChunkSize = size;
  }
  char* copy = NameChunks[NameChunkCount - 1] + ChunkUsed;
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  ChunkUsed += length + 1;
  return copy;
}

// Wakes the readers if they sleep, after the walk has published a name or
// made room.
void WakeReaders() {
  if (!Asleep.load() || !Asleep.exchange(false)) return;
  std::lock_guard<std::mutex> hold(SleepLock);
  ReadersWake.notify_all();
}

// Appends an entry for the name stored at `copy` to `kind`'s queue, to be
// read `way`. Returns 0 without the memory for it.
int Append(const char* copy, std::uint32_t hash, QueueKind kind,
           std::uint8_t way) {
  Queue& queue = Queues[kind];
  std::uint32_t place = queue.written;
  if (place >= BLOCK_ENTRIES * BLOCKS) return 0;
  Entry*& block = queue.blocks[place / BLOCK_ENTRIES];
  if (block == nullptr) {
    block = static_cast<Entry*>(std::malloc(BLOCK_ENTRIES * sizeof(Entry)));
    if (block == nullptr) return 0;
  }
  Entry* entry = new (&block[place % BLOCK_ENTRIES]) Entry;
  entry->name = copy;
  entry->bytes = nullptr;
  entry->length = 0;
  entry->way = way;
  entry->state.store(QUEUED, std::memory_order_relaxed);
  entry->reader = 0;
  entry->named = UNNAMED;
  queue.written = place + 1;
  TablePut(&Queued, hash, static_cast<std::uint32_t>(kind) << 30 | place);
  // The names the walk lists it wants soon: they are counted at once,
  // where more than one reader may take them.
  if (kind == INCLUDES && ReadersAsked > 1) {
    queue.published.store(place + 1);
    WakeReaders();
  }
  return 1;
}

// Counts the sources and the names met that were written since the last
// time, for the readers.
void PublishWritten() {
  bool any = false;
  for (QueueKind kind : {SOURCES, MET}) {
    Queue& queue = Queues[kind];
    if (queue.published.load(std::memory_order_relaxed) == queue.written)
      continue;
    queue.published.store(queue.written);
    any = true;
  }
  if (any) WakeReaders();
}

// Queues `name`, whose hash is `hash`, to be read `way`, unless it was
// queued before in the run; a name the readers met and no reader has
// claimed yet that the walk lists is queued again among those it listed.
// Without the memory for it, a name is not read ahead.
void EnqueueHashed(const char* name, std::size_t length, std::uint32_t hash,
                   QueueKind kind, std::uint8_t way) {
  if (!TableRoom()) return;
  const std::uint32_t id = QueuedId(name, length, hash);
  if (id != TABLE_NONE) {
    if (kind != INCLUDES || id >> 30 != MET) return;
    Entry& met = EntryOf(id);
    std::uint8_t queued = QUEUED;
    if (!met.state.compare_exchange_strong(queued, MOVED,
                                           std::memory_order_relaxed))
      return;  // a reader has it
    if (!Append(met.name, hash, INCLUDES, way)) met.state.store(TAKEN);
    return;
  }
  const char* copy = StoreName(name, length);
  if (copy != nullptr) Append(copy, hash, kind, way);
}

void Enqueue(const char* name, std::size_t length, QueueKind kind,
             std::uint8_t way) {
  if (ReadersAsked == 0) return;
  if (length > READ_AHEAD_FILE_LIMIT) return;  // no file has such a name
  EnqueueHashed(name, length, HashName(name, length), kind, way);
}

// Queues the names the readers met, in the order they were met in each
// file, while the walk reads names exactly. Those dropped otherwise keep
// their marks in Seen: they are only not read ahead of their listing.
void QueueMetNames() {
  if (MetStack.load(std::memory_order_relaxed) == nullptr) return;
  MetNames* pushed = MetStack.exchange(nullptr, std::memory_order_acquire);
  MetNames* inOrder = nullptr;
  while (pushed != nullptr) {
    MetNames* next = pushed->next;
    pushed->next = inOrder;
    inOrder = pushed;
    pushed = next;
  }
  while (inOrder != nullptr) {
    MetNames* names = inOrder;
    inOrder = names->next;
    if (ClosureWay != NOT_LOOKED_IN) {
      const Met* met = reinterpret_cast<const Met*>(names + 1);
      const char* text = reinterpret_cast<const char*>(met + names->count);
      for (std::uint32_t i = 0; i < names->count; i++) {
        EnqueueHashed(text, met[i].length, met[i].hash, MET, names->way);
        text += met[i].length + 1;
      }
    }
    std::free(names);
  }
}

// Claims the next name of `queue` for a reader: returns its entry, now
// READING, or null when there is none to read now. A place the walk has
// taken meanwhile is passed over.
Entry* Claim(int queue) {
  Queue& q = Queues[queue];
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

// A name for a reader: one the walk listed, or while less than half the
// room is used a source, or else a name the readers met. A lone reader
// leaves the names the walk listed to it: the walk comes to them soon,
// and would wait for one reader more often than it gains.
Entry* NextName() {
  std::size_t held = BytesHeld.load(std::memory_order_relaxed);
  if (held >= READ_AHEAD_BYTES) return nullptr;
  Entry* entry = ReadersAsked > 1 ? Claim(INCLUDES) : nullptr;
  if (entry == nullptr && held < READ_AHEAD_BYTES / 2) entry = Claim(SOURCES);
  if (entry == nullptr && held < READ_AHEAD_BYTES / 2) entry = Claim(MET);
  return entry;
}

// Whether a reader may find a name to read now.
bool WorkFor() {
  std::size_t held = BytesHeld.load();
  if (held >= READ_AHEAD_BYTES) return false;
  for (int queue = ReadersAsked > 1 ? INCLUDES : SOURCES; queue < QUEUES;
       queue++) {
    if (queue != INCLUDES && held >= READ_AHEAD_BYTES / 2) break;
    if (Queues[queue].next.load() < Queues[queue].published.load()) return true;
  }
  return false;
}

// A reader's work on one file: its whole bytes in a buffer of their own,
// or null when the walk is to read it.
char* ReadWhole(const char* name, std::size_t* length) {
  long size;
  int handle = PlatformOpenAhead(name, READ_AHEAD_FILE_LIMIT, &size);
  if (handle < 0) return nullptr;
  char* bytes = nullptr;
  std::size_t got = 0;
  if (size >= 0) {
    // One byte of room beyond the size: a read that leaves it is the last.
    std::size_t capacity = static_cast<std::size_t>(size) + 1;
    bytes = static_cast<char*>(std::malloc(capacity));
    while (bytes != nullptr) {
      long count = PlatformRead(handle, bytes + got, capacity - got);
      if (count <= 0) {
        if (count < 0) {
          std::free(bytes);
          bytes = nullptr;
        }
        break;
      }
      got += static_cast<std::size_t>(count);
      if (got == static_cast<std::size_t>(size) && got < capacity) break;
      if (got < capacity) continue;
      // It has grown since its size was taken: read on, within the limit.
      char* more = capacity <= READ_AHEAD_FILE_LIMIT
                       ? static_cast<char*>(std::realloc(bytes, 2 * capacity))
                       : nullptr;
      if (more == nullptr) {
        std::free(bytes);
        bytes = nullptr;
        break;
      }
      bytes = more;
      capacity *= 2;
    }
  }
  PlatformCloseAhead(handle);
  *length = got;
  return bytes;
}

// A reader's own room for what it meets in one file.
struct MetRoom {
  char* bytes;
  std::size_t size;
  std::size_t used;
};

const std::size_t MET_ROOM = 4096;  // to begin with

// Makes room for `need` bytes more. Returns 0 when memory is out.
int RoomFor(MetRoom* room, std::size_t need) {
  if (room->used + need <= room->size) return 1;
  std::size_t size = room->size < MET_ROOM ? MET_ROOM : room->size * 2;
  while (room->used + need > size) size *= 2;
  char* grown = static_cast<char*>(std::realloc(room->bytes, size));
  if (grown == nullptr) return 0;
  room->bytes = grown;
  room->size = size;
  return 1;
}

// Appends the met name of `length` bytes to `room`. Returns 0 when memory
// is out.
int AddMet(MetRoom* room, const char* name, std::uint32_t length,
           std::uint32_t hash) {
  // The names go to the end, the records behind the header, as they come;
  // LookInside puts them in their places once all are met.
  const std::size_t need = sizeof(Met) + length + 1;
  if (!RoomFor(room, need)) return 0;
  Met met = {hash, length};
  std::memcpy(room->bytes + room->used, &met, sizeof met);
  std::memcpy(room->bytes + room->used + sizeof met, name, length);
  room->bytes[room->used + sizeof met + length] = '\0';
  room->used += need;
  return 1;
}

// The include name of the `length` characters of text at `text`, as the
// walk's matcher would cut it from the line, into `*nameLength`; or null.
// Most lines open with something else: they are passed over on their first
// character that is no blank. A text of `room` characters or more is not
// looked at: `*unread` says so.
const char* MatchLine(const char* text, std::size_t length, std::uint8_t way,
                      char* line, std::size_t room, std::size_t* nameLength,
                      bool* unread) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsBlank(*p)) p++;
  if (p == end) return nullptr;
  if ((way & LOOK_ASM) == 0 ? *p != '#' : *p != 'i' && *p != 'I')
    return nullptr;
  if (length >= room) {
    *unread = true;
    return nullptr;
  }
  std::memcpy(line, text, length);
  line[length] = '\0';
  const char* name =
      MatchInclude((way & LOOK_ASM) != 0 ? MATCH_ASM : MATCH_C, line);
  if (name == nullptr) return nullptr;
  *nameLength = std::strlen(name);
  return name;
}

// A reader's own rooms for what it meets in one file: the names no reader
// met before, and all of them in the order of their lines, each ended by a
// NUL, `count` in all; `whole` while those are all the names the walk will
// meet there.
struct Looking {
  MetRoom met;
  MetRoom all;
  std::uint32_t count;
  bool whole;
};

// Meets the include names in the `length` bytes of a file that the walk
// will read `way`, line by line as its reader of lines takes them, into
// `looking`, and returns a block of those no reader met before (see
// MetNames), or null when there are none. Where the walk's reading would
// fail (a line too long), looking ends.
MetNames* LookInside(char* bytes, std::size_t length, std::uint8_t way,
                     Looking* looking) {
  MetRoom* room = &looking->met;
  MetRoom* all = &looking->all;
  all->used = 0;
  looking->count = 0;
  looking->whole = true;
  const std::size_t LONG_LINE_ROOM = 4096;
  char line[LONG_LINE_ROOM];
  const bool longLines = (way & LOOK_LONG_LINES) != 0;
  const std::size_t lineRoom = longLines ? LONG_LINE_ROOM : LINE_BUFFER_SIZE;
  // The walk's own reader of lines, which leaves the bytes as they are and
  // takes nothing for them: the file needs no close.
  TextFile file;
  OpenTextBytes(&file, "", bytes, length);
  room->used = sizeof(MetNames);
  std::uint32_t count = 0;
  Line read;
  LineResult result;
  while ((result = NextLine(&file, longLines, &read)) == LINE_OK) {
    std::size_t nameLength;
    bool unread = false;
    const char* name = MatchLine(read.text, read.length, way, line, lineRoom,
                                 &nameLength, &unread);
    if (unread) looking->whole = false;
    if (name != nullptr && looking->whole) {
      if (RoomFor(all, nameLength + 1)) {
        std::memcpy(all->bytes + all->used, name, nameLength + 1);
        all->used += nameLength + 1;
        looking->count++;
      } else {
        looking->whole = false;
      }
    }
    if (name != nullptr && nameLength != 0) {
      std::uint32_t hash = HashName(name, nameLength);
      if (!MarkSeen(hash)) {
        if (!AddMet(room, name, static_cast<std::uint32_t>(nameLength), hash)) {
          looking->whole = false;
          break;
        }
        count++;
      }
    }
  }
  // Where the walk's reading would fail (a line too long), looking ends.
  if (result != LINE_OK && result != LINE_END) looking->whole = false;
  if (count == 0) return nullptr;
  MetNames* names = static_cast<MetNames*>(std::malloc(room->used));
  if (names == nullptr) return nullptr;
  // The records first, then the names.
  Met* met = reinterpret_cast<Met*>(names + 1);
  char* text = reinterpret_cast<char*>(met + count);
  const char* from = room->bytes + sizeof(MetNames);
  for (std::uint32_t i = 0; i < count; i++) {
    std::memcpy(&met[i], from, sizeof(Met));
    std::memcpy(text, from + sizeof(Met), met[i].length + 1);
    text += met[i].length + 1;
    from += sizeof(Met) + met[i].length + 1;
  }
  names->count = count;
  names->way = way;
  return names;
}

// The buffers the walk is done with, for the readers to free: each goes back
// to the reader that made it, which returns it to its own heap with no other
// thread's lock to wait for, and soon, so that its next reads use that memory
// again. They go back through a ring of places for each reader, which the
// walk fills and the reader empties: the walk writes nothing into a buffer,
// whose lines stay in the reader's cache, and hands eight buffers back with
// each line of the ring. Where the reader has not yet emptied a place the
// walk frees the buffer itself.
const std::uint32_t SPENT_RING = 256;  // places, a power of two
// Each member says its first value, so that the rings start as zeros with
// nothing to run: a constructor run at start-up wrote into each of their 34
// pages, a page fault each, in every run, with readers or not.
struct alignas(64) SpentRing {
  char* places[SPENT_RING] = {};
  // How many buffers the walk has put in the ring, and how many the reader
  // has freed, counted from the start of the run.
  alignas(64) std::atomic<std::uint32_t> handed{0};
  alignas(64) std::atomic<std::uint32_t> freed{0};
};
SpentRing SpentRings[READ_AHEAD_THREADS_LIMIT];

// The walk's own: for each reader, the buffers it has put in the ring, which
// it says SPENT_BATCH at a time, so that it takes the line of the count from
// the reader watching it once in so many files, not once a file; and how
// many it last saw freed.
const std::uint32_t SPENT_BATCH = 16;
struct SpentPut {
  std::uint32_t put;
  std::uint32_t freedSeen;
};
SpentPut SpentPuts[READ_AHEAD_THREADS_LIMIT];

// Says every buffer the walk has put in `reader`'s ring.
void HandBackSpent(int reader) {
  SpentRings[reader].handed.store(SpentPuts[reader].put,
                                  std::memory_order_release);
}

// Hands the buffer `bytes` back to `reader`.
void PutSpent(int reader, char* bytes) {
  SpentRing& ring = SpentRings[reader];
  SpentPut& mine = SpentPuts[reader];
  if (mine.put - mine.freedSeen == SPENT_RING)
    mine.freedSeen = ring.freed.load(std::memory_order_acquire);
  if (mine.put - mine.freedSeen == SPENT_RING) {
    std::free(bytes);
    return;
  }
  ring.places[mine.put % SPENT_RING] = bytes;
  if (++mine.put % SPENT_BATCH == 0) HandBackSpent(reader);
}

// Frees every buffer the walk has said so far for `reader`: the reader's, or
// the walk's once the reader is done.
void FreeSpent(int reader) {
  SpentRing& ring = SpentRings[reader];
  const std::uint32_t handed = ring.handed.load(std::memory_order_acquire);
  std::uint32_t freed = ring.freed.load(std::memory_order_relaxed);
  if (freed == handed) return;
  for (; freed != handed; freed++) std::free(ring.places[freed % SPENT_RING]);
  ring.freed.store(freed, std::memory_order_release);
}

// Puts the names that `looking` met in the file of `entry`, read, behind its
// bytes, so that the walk takes them with the bytes and need not read the
// file's lines itself. Without the memory for them, they are not put there.
void AttachNames(Entry* entry, const Looking& looking) {
  if (!looking.whole) return;
  if (looking.count == 0) {
    entry->named = NO_NAMES;
    return;
  }
  const std::size_t at = NamesHeadAt(entry->length);
  const NamesHead head = {looking.count,
                          static_cast<std::uint32_t>(looking.all.used)};
  char* grown = static_cast<char*>(
      std::realloc(entry->bytes, at + sizeof head + head.size));
  if (grown == nullptr) return;
  std::memcpy(grown + at, &head, sizeof head);
  std::memcpy(grown + at + sizeof head, looking.all.bytes, head.size);
  entry->bytes = grown;
  entry->named = NAMED;
}

// The bytes of the buffer of a file of `length` bytes, NAMED or not, as the
// budget counts them.
std::size_t HeldBy(const char* bytes, std::size_t length, std::uint8_t named) {
  if (named != NAMED) return length;
  NamesHead head;
  std::memcpy(&head, bytes + NamesHeadAt(length), sizeof head);
  return NamesHeadAt(length) + sizeof head + head.size;
}

// Reads the file of `entry`, claimed by `reader` (or by the walk, as
// WALK_READER), and looks in it with `looking`: READ with its bytes, or
// LEFT for the walk to open.
void ReadClaimed(Entry* entry, int reader, Looking* looking) {
  std::size_t length = 0;
  char* bytes = ReadWhole(entry->name, &length);
  if (bytes != nullptr) {
    entry->bytes = bytes;
    entry->length = static_cast<std::uint32_t>(length);
    entry->reader = static_cast<std::uint8_t>(reader);
    // The bytes are the walk's once READ is stored: they are looked in
    // before.
    if (entry->way != NOT_LOOKED_IN) {
      MetNames* met = LookInside(bytes, length, entry->way, looking);
      if (met != nullptr) PushOnto(MetStack, met);  // for the walk
      AttachNames(entry, *looking);
    }
    BytesHeld.fetch_add(HeldBy(entry->bytes, length, entry->named),
                        std::memory_order_relaxed);
  }
  entry->state.store(bytes != nullptr ? READ : LEFT);
}

// Reader number `reader`: 0 for the first.
void ReadAhead(int reader) {
  if (reader != 0) PlatformKeepOffProcessor(StarterProcessor);
  PlatformOwnHandles();
  // A thread's first allocation makes its heap, which can take as long as
  // reading many files: it is made before the reader claims a name that
  // the walk may be waiting for.
  Looking looking = {};
  for (MetRoom* room : {&looking.met, &looking.all}) {
    room->bytes = static_cast<char*>(std::malloc(MET_ROOM));
    if (room->bytes != nullptr) room->size = MET_ROOM;
  }
  int watched = 0;
  while (!Stopping.load(std::memory_order_acquire)) {
    // Before a name is claimed, which the walk may be waiting for.
    FreeSpent(reader);
    Entry* entry = NextName();
    if (entry == nullptr) {
      if (++watched < READER_WATCHES) {
        for (int i = 0; i < WATCH_PAUSES; i++) Pause();
        continue;
      }
      watched = 0;
      std::unique_lock<std::mutex> hold(SleepLock);
      Asleep.store(true);
      if (!Stopping.load() && !WorkFor()) ReadersWake.wait(hold);
      continue;
    }
    watched = 0;
    ReadClaimed(entry, reader, &looking);
    if (WalkAsleep.load()) {
      std::lock_guard<std::mutex> hold(SleepLock);
      WalkWake.notify_one();
    }
  }
  std::free(looking.met.bytes);
  std::free(looking.all.bytes);
}

// The first reader: moves off the walk's processor, so that neither
// waits for the other to be moved there and the readers it starts run
// elsewhere too; then starts the others, and reads. Each new reader may be
// queued on the first one's processor, behind it for the rest of its time
// slice (up to milliseconds, which made the first headers wait): it is let
// run there once, and moves off that processor too. A thread that cannot
// be started is one reader fewer.
void FirstReader() {
  PlatformKeepOffProcessor(WalkProcessor);
  StarterProcessor = PlatformCurrentProcessor();
  int started = 1;
  for (; started < ReadersAsked; started++) {
    try {
      new (&Readers[started]) std::thread(ReadAhead, started);
    } catch (const std::system_error&) {
      break;
    }
    std::this_thread::yield();
  }
  Started.store(started, std::memory_order_release);
  ReadAhead(0);
}

// With a few readers, the walk, about to wait for a reader, first reads the
// next name it listed that no reader has claimed, as a reader would. Where
// the closures bring in their headers the readers are the limit, and a few
// of them keep the walk waiting for about as long as it takes over a file;
// with more (five, on the bench's large tree) the walk comes back later
// than the file it waits for is read, and loses. With one reader there are no
// such names: a lone reader leaves the names the walk listed to it.
const int WALK_READS_UP_TO = 4;  // readers
// The walk's buffers go back to no reader: it frees them as it releases them.
const int WALK_READER = READ_AHEAD_THREADS_LIMIT - 1;  // beyond every reader
Looking WalkLooking = {};

void WalkReadsAhead() {
  if (ReadersAsked < 2 || ReadersAsked > WALK_READS_UP_TO ||
      BytesHeld.load(std::memory_order_relaxed) >= READ_AHEAD_BYTES)
    return;
  Entry* entry = Claim(INCLUDES);
  if (entry != nullptr) ReadClaimed(entry, WALK_READER, &WalkLooking);
}

// The walk's wait for a name a reader is in the middle of. Returns its
// state once the reader is done.
std::uint8_t WaitForReader(const Entry& entry) {
  std::uint8_t state;
  for (int i = 0; i < WALK_WATCHES; i++) {
    state = entry.state.load(std::memory_order_acquire);
    if (state != READING) return state;
    Pause();
  }
  std::unique_lock<std::mutex> hold(SleepLock);
  WalkAsleep.store(true);
  while ((state = entry.state.load()) == READING) WalkWake.wait(hold);
  WalkAsleep.store(false);
  return state;
}

}  // namespace

int CanReadAhead() { return 1; }

void StartReadAhead(int threads) {
  if (threads > READ_AHEAD_THREADS_LIMIT) threads = READ_AHEAD_THREADS_LIMIT;
  if (threads < 2 || ReadersAsked != 0) return;
  Readers = static_cast<std::thread*>(
      std::malloc(static_cast<std::size_t>(threads - 1) * sizeof(std::thread)));
  if (Readers == nullptr) return;
  Stopping.store(false, std::memory_order_relaxed);
  Started.store(0, std::memory_order_relaxed);
  ReadersAsked = threads - 1;
  PlatformRoomForReaders(ReadersAsked);
  WalkProcessor = PlatformCurrentProcessor();
  try {
    new (&Readers[0]) std::thread(FirstReader);
    // A new thread is often queued on its starter's processor, where it
    // would wait for the walk's time slice to end: the walk lets it run
    // there once, and it moves off at once.
    std::this_thread::yield();
  } catch (const std::system_error&) {
    std::free(Readers);
    Readers = nullptr;
    ReadersAsked = 0;
  }
}

void ReadAheadSource(const char* path, ReadAheadWay way) {
  Enqueue(path, std::strlen(path), SOURCES, PackWay(way));
}

void ReadAheadClosure(ReadAheadWay way) { ClosureWay = PackWay(way); }

void ReadAheadInclude(const char* name, std::size_t length) {
  Enqueue(name, length, INCLUDES, ClosureWay);
}

int TakeReadAhead(const char* path, AheadBytes* taken) {
  if (Queued.count == 0) return 0;
  QueueMetNames();
  PublishWritten();
  std::size_t length = std::strlen(path);
  std::uint32_t id = QueuedId(path, length, HashName(path, length));
  if (id == TABLE_NONE) return 0;
  if (id >> 30 == SOURCES) {
    std::uint32_t place = id & 0x3fffffffu;
    std::atomic<std::uint32_t>& walkAt = Queues[SOURCES].walkAt;
    if (place >= walkAt.load(std::memory_order_relaxed))
      walkAt.store(place + 1, std::memory_order_relaxed);
  }
  Entry& entry = EntryOf(id);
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
  ReleasedUnsaid += HeldBy(taken->bytes, taken->length, taken->named);
  if (taken->reader == WALK_READER)
    std::free(taken->bytes);
  else
    PutSpent(taken->reader, taken->bytes);
  if (ReleasedUnsaid >= RELEASE_BATCH) {
    BytesHeld.fetch_sub(ReleasedUnsaid);
    ReleasedUnsaid = 0;
    WakeReaders();
  }
  *taken = AheadBytes{};
}

void StopReadAhead() {
  if (ReadersAsked == 0) return;
  Stopping.store(true);
  {
    std::lock_guard<std::mutex> hold(SleepLock);
    ReadersWake.notify_all();
  }
  // The first reader says how many it started once it is done starting.
  int started;
  while ((started = Started.load(std::memory_order_acquire)) == 0)
    std::this_thread::yield();
  for (int i = 0; i < started; i++) {
    Readers[i].join();
    Readers[i].~thread();
  }
  std::free(Readers);
  Readers = nullptr;
  ReadersAsked = 0;
  for (int reader = 0; reader < started; reader++) {
    HandBackSpent(reader);
    FreeSpent(reader);
    SpentRings[reader].handed.store(0, std::memory_order_relaxed);
    SpentRings[reader].freed.store(0, std::memory_order_relaxed);
    SpentPuts[reader] = SpentPut{0, 0};
  }
  for (int kind = 0; kind < QUEUES; kind++) {
    Queue& queue = Queues[kind];
    std::uint32_t count = queue.written;
    for (std::uint32_t place = 0; place < count; place++)
      std::free(EntryAt(kind, place).bytes);
    // Blocks are taken in order: the table of them is touched no further
    // than they go.
    for (std::size_t block = 0;
         block < BLOCKS && queue.blocks[block] != nullptr; block++) {
      std::free(queue.blocks[block]);
      queue.blocks[block] = nullptr;
    }
    queue.written = 0;
    queue.published.store(0, std::memory_order_relaxed);
    queue.next.store(0, std::memory_order_relaxed);
    queue.walkAt.store(0, std::memory_order_relaxed);
  }
  std::free(WalkLooking.met.bytes);
  std::free(WalkLooking.all.bytes);
  WalkLooking = {};
  for (std::size_t i = 0; i < NameChunkCount; i++) std::free(NameChunks[i]);
  std::free(NameChunks);
  NameChunks = nullptr;
  NameChunkCount = NameChunkCapacity = 0;
  ChunkUsed = ChunkSize = 0;
  BytesHeld.store(0, std::memory_order_relaxed);
  ReleasedUnsaid = 0;
  for (MetNames* names = MetStack.exchange(nullptr); names != nullptr;) {
    MetNames* next = names->next;
    std::free(names);
    names = next;
  }
  for (std::atomic<std::uint64_t>& word : Seen)
    word.store(0, std::memory_order_relaxed);
  ClosureWay = NOT_LOOKED_IN;
  Asleep.store(false, std::memory_order_relaxed);
  std::free(Queued.places);
  Queued = {};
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
