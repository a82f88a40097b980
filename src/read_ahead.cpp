#include "read_ahead.h"

#include <cstdlib>
#include <cstring>

#include "hash_table.h"
#include "platform.h"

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
  TAKEN     // the walk has had it: its bytes, or the name from the queue
};

enum QueueKind { INCLUDES = 0, SOURCES = 1, QUEUES = 2 };

// A name queued. The walk writes `name` before the entry is published and
// never again. Whoever moves `state` out of QUEUED owns the name: a reader
// (to READING) writes `bytes` and `length` before it stores READ or LEFT,
// and the walk reads them only after it has seen that; the walk (to
// TAKEN) opens the file itself.
struct Entry {
  const char* name;  // a copy in NameChunks
  char* bytes;
  std::uint32_t length;
  std::atomic<std::uint8_t> state;
};

// Each queue is an array that only the walk appends to, in blocks that
// never move: an entry is written, then counted in `published`, and the
// readers look only at what is counted. They claim places in order through
// `next`, and pass over those the walk has taken.
const std::size_t BLOCK_ENTRIES = 4096;
const std::size_t BLOCKS = 4096;
struct Queue {
  alignas(64) std::atomic<std::uint32_t> published{0};
  alignas(64) std::atomic<std::uint32_t> next{0};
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
int ReadersAsked = 0;  // the walk's own
// The processor the walk ran on as it started the first reader, which the
// readers keep off.
int WalkProcessor = -1;
std::atomic<int> Started{0};

// The walk's own from here on.
// The names queued, each by the id of its entry (its queue << 31 | its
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

std::uint32_t Hash(const char* name, std::size_t length) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < length; i++)
    hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return hash;
}

Entry& EntryOf(std::uint32_t id) {
  return EntryAt(static_cast<int>(id >> 31), id & 0x7fffffffu);
}

// The id of the entry queued for `name`, whose hash is `hash`, or
// TABLE_NONE.
std::uint32_t QueuedId(const char* name, std::size_t length,
                       std::uint32_t hash) {
  TableSearch search = BeginSearch(Queued, hash);
  for (std::uint32_t id; (id = NextFound(Queued, &search)) != TABLE_NONE;) {
    const char* held = EntryOf(id).name;
    if (std::strncmp(held, name, length) == 0 && held[length] == '\0')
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

// Queues `name` unless it was queued before in the run. Without the memory
// for it, it is not read ahead.
void Enqueue(const char* name, std::size_t length, QueueKind kind) {
  if (ReadersAsked == 0) return;
  if (length > READ_AHEAD_FILE_LIMIT) return;  // no file has such a name
  std::uint32_t hash = Hash(name, length);
  if (!TableRoom() || QueuedId(name, length, hash) != TABLE_NONE) return;
  Queue& queue = Queues[kind];
  std::uint32_t place = queue.published.load(std::memory_order_relaxed);
  if (place >= BLOCK_ENTRIES * BLOCKS) return;
  Entry*& block = queue.blocks[place / BLOCK_ENTRIES];
  if (block == nullptr) {
    block = static_cast<Entry*>(std::malloc(BLOCK_ENTRIES * sizeof(Entry)));
    if (block == nullptr) return;
  }
  const char* copy = StoreName(name, length);
  if (copy == nullptr) return;
  Entry* entry = new (&block[place % BLOCK_ENTRIES]) Entry;
  entry->name = copy;
  entry->bytes = nullptr;
  entry->length = 0;
  entry->state.store(QUEUED, std::memory_order_relaxed);
  queue.published.store(place + 1);
  TablePut(&Queued, hash, static_cast<std::uint32_t>(kind) << 31 | place);
  WakeReaders();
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
    Entry& entry = EntryAt(queue, place);
    std::uint8_t queued = QUEUED;
    if (entry.state.compare_exchange_strong(queued, READING,
                                            std::memory_order_acquire))
      return &entry;
    place++;  // the walk's
  }
}

// A name for a reader, from the includes first, or from the sources while
// less than half the room is used.
Entry* NextName() {
  std::size_t held = BytesHeld.load(std::memory_order_relaxed);
  if (held >= READ_AHEAD_BYTES) return nullptr;
  Entry* entry = Claim(INCLUDES);
  if (entry == nullptr && held < READ_AHEAD_BYTES / 2) entry = Claim(SOURCES);
  return entry;
}

// Whether a reader may find a name to read now.
bool WorkFor() {
  std::size_t held = BytesHeld.load();
  if (held >= READ_AHEAD_BYTES) return false;
  for (int queue = INCLUDES; queue < QUEUES; queue++) {
    if (queue == SOURCES && held >= READ_AHEAD_BYTES / 2) break;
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

void ReadAhead() {
  int watched = 0;
  while (!Stopping.load(std::memory_order_acquire)) {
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
    std::size_t length = 0;
    char* bytes = ReadWhole(entry->name, &length);
    if (bytes != nullptr) {
      entry->bytes = bytes;
      entry->length = static_cast<std::uint32_t>(length);
      BytesHeld.fetch_add(length, std::memory_order_relaxed);
    }
    entry->state.store(bytes != nullptr ? READ : LEFT);
    if (WalkAsleep.load()) {
      std::lock_guard<std::mutex> hold(SleepLock);
      WalkWake.notify_one();
    }
  }
}

// The first reader: moves off the walk's processor, so that neither
// waits for the other to be moved there and the readers it starts run
// elsewhere too; then starts the others, and reads. A thread that cannot
// be started is one reader fewer.
void FirstReader() {
  PlatformKeepOffProcessor(WalkProcessor);
  int started = 1;
  for (; started < ReadersAsked; started++) {
    try {
      new (&Readers[started]) std::thread(ReadAhead);
    } catch (const std::system_error&) {
      break;
    }
  }
  Started.store(started, std::memory_order_release);
  ReadAhead();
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
  } catch (const std::system_error&) {
    std::free(Readers);
    Readers = nullptr;
    ReadersAsked = 0;
  }
}

void ReadAheadSource(const char* path) {
  Enqueue(path, std::strlen(path), SOURCES);
}

void ReadAheadInclude(const char* name, std::size_t length) {
  Enqueue(name, length, INCLUDES);
}

int TakeReadAhead(const char* path, AheadBytes* taken) {
  if (Queued.count == 0) return 0;
  std::size_t length = std::strlen(path);
  std::uint32_t id = QueuedId(path, length, Hash(path, length));
  if (id == TABLE_NONE) return 0;
  Entry& entry = EntryOf(id);
  std::uint8_t state = QUEUED;
  // A name no reader has claimed is the walk's from now on.
  if (entry.state.compare_exchange_strong(state, TAKEN,
                                          std::memory_order_acquire))
    return 0;
  if (state == READING) state = WaitForReader(entry);
  if (state != READ) return 0;
  entry.state.store(TAKEN, std::memory_order_relaxed);
  taken->bytes = entry.bytes;
  taken->length = entry.length;
  entry.bytes = nullptr;
  return 1;
}

void ReleaseReadAhead(AheadBytes* taken) {
  std::free(taken->bytes);
  ReleasedUnsaid += taken->length;
  if (ReleasedUnsaid >= RELEASE_BATCH) {
    BytesHeld.fetch_sub(ReleasedUnsaid);
    ReleasedUnsaid = 0;
    WakeReaders();
  }
  taken->bytes = nullptr;
  taken->length = 0;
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
  for (int kind = 0; kind < QUEUES; kind++) {
    Queue& queue = Queues[kind];
    std::uint32_t count = queue.published.load(std::memory_order_relaxed);
    for (std::uint32_t place = 0; place < count; place++)
      std::free(EntryAt(kind, place).bytes);
    for (std::size_t block = 0; block < BLOCKS; block++) {
      std::free(queue.blocks[block]);
      queue.blocks[block] = nullptr;
    }
    queue.published.store(0, std::memory_order_relaxed);
    queue.next.store(0, std::memory_order_relaxed);
  }
  for (std::size_t i = 0; i < NameChunkCount; i++) std::free(NameChunks[i]);
  std::free(NameChunks);
  NameChunks = nullptr;
  NameChunkCount = NameChunkCapacity = 0;
  ChunkUsed = ChunkSize = 0;
  BytesHeld.store(0, std::memory_order_relaxed);
  ReleasedUnsaid = 0;
  Asleep.store(false, std::memory_order_relaxed);
  std::free(Queued.places);
  Queued = {};
}

#else  // a host without threads reads nothing ahead

int CanReadAhead() { return 0; }
void StartReadAhead(int) {}
void ReadAheadSource(const char*) {}
void ReadAheadInclude(const char*, std::size_t) {}
int TakeReadAhead(const char*, AheadBytes*) { return 0; }
void ReleaseReadAhead(AheadBytes*) {}
void StopReadAhead() {}

#endif
