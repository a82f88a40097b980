#include "read_ahead.h"

#include <cstdlib>
#include <cstring>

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

enum Queue { INCLUDES = 0, SOURCES = 1, QUEUES = 2 };

struct Entry {
  const char* name;  // a copy in NameChunks, set before it is queued
  char* bytes;       // once READ, until taken
  std::uint32_t length;
  std::uint32_t hash;
  std::uint32_t position;  // its place in its queue
  std::uint8_t queue;
  std::uint8_t state;
};

// Shared with the readers, under Lock.
std::mutex Lock;
std::condition_variable Work;  // readers: a name queued, room, or stop
std::condition_variable Read;  // the walk: a reader is done with a name
Entry* Entries = nullptr;      // grows under Lock; readers keep indices
std::size_t EntryCount = 0, EntryCapacity = 0;
// Each queue holds entry indices in the order queued. The readers take
// names from ReaderAt on, but none of the first LEAD that the walk has not
// come to: those the walk will want before a reader could be done with
// them, and it reads them itself rather than wait.
std::uint32_t* Queued[QUEUES] = {};
std::size_t QueueLength[QUEUES] = {}, QueueCapacity[QUEUES] = {};
std::size_t ReaderAt[QUEUES] = {};
std::size_t WalkAt[QUEUES] = {};  // one past the last the walk has had
const std::size_t LEAD = 1;
std::size_t BytesHeld = 0;  // read and not yet released
bool Stopping = false;
int Sleeping = 0;          // readers waiting on Work
bool WalkWaiting = false;  // the walk waits on Read

// A wait on a condition costs the host two calls and the waiter a trip
// through the scheduler, more than reading a small file: the walk, waiting
// for a file being read, first watches this for a short while. Changed
// under Lock, watched without it. The readers sleep when out of work, and
// are woken once for the names a file lists, not for each.
std::atomic<unsigned> Finished{0};  // files a reader is done with
const int WATCHES = 2000;           // some tens of microseconds

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Watches `counter` until it is no longer `seen`, for at most WATCHES
// looks. Returns whether it changed.
bool Watch(const std::atomic<unsigned>& counter, unsigned seen) {
  for (int i = 0; i < WATCHES; i++) {
    if (counter.load(std::memory_order_acquire) != seen) return true;
    Pause();
  }
  return false;
}

// The walk's own.
bool Unannounced = false;  // names queued or room made since the last wake
std::thread* Readers = nullptr;
int ReaderCount = 0;
std::uint32_t* Table = nullptr;  // entry index + 1, or 0 for free
std::size_t TableSize = 0;       // a power of two, at least twice EntryCount
// The copies of the names, in chunks that never move: a name is written
// before its entry is queued, and read by the readers from then on.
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

// Makes room for `count` elements of `size` bytes; 0 when memory is out.
int Reserve(void** block, std::size_t* capacity, std::size_t count,
            std::size_t size) {
  if (count <= *capacity) return 1;
  std::size_t grown = *capacity < 64 ? 64 : *capacity * 2;
  while (grown < count) grown *= 2;
  void* moved = std::realloc(*block, grown * size);
  if (moved == nullptr) return 0;
  *block = moved;
  *capacity = grown;
  return 1;
}

// The place in Table where `name` is, or where it would go.
std::size_t Place(const char* name, std::size_t length, std::uint32_t hash) {
  std::size_t position = hash & (TableSize - 1);
  for (;; position = (position + 1) & (TableSize - 1)) {
    std::uint32_t entry = Table[position];
    if (entry == 0) return position;
    const Entry& held = Entries[entry - 1];
    if (held.hash == hash && std::strncmp(held.name, name, length) == 0 &&
        held.name[length] == '\0')
      return position;
  }
}

int GrowTable() {
  std::size_t size = TableSize == 0 ? 1024 : TableSize * 2;
  std::uint32_t* table =
      static_cast<std::uint32_t*>(std::calloc(size, sizeof *table));
  if (table == nullptr) return 0;
  for (std::size_t id = 0; id < EntryCount; id++) {
    std::size_t position = Entries[id].hash & (size - 1);
    while (table[position] != 0) position = (position + 1) & (size - 1);
    table[position] = static_cast<std::uint32_t>(id + 1);
  }
  std::free(Table);
  Table = table;
  TableSize = size;
  return 1;
}

// Stores the `length` bytes of `name` and a NUL in the chunks. Returns
// where, or null when memory is out.
const char* StoreName(const char* name, std::size_t length) {
  if (ChunkSize - ChunkUsed < length + 1) {
    std::size_t size = length + 1 > NAME_CHUNK ? length + 1 : NAME_CHUNK;
    if (!Reserve(reinterpret_cast<void**>(&NameChunks), &NameChunkCapacity,
                 NameChunkCount + 1, sizeof(char*)))
      return nullptr;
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

// Queues `name` unless it was queued before in the run. Without the memory
// for it, it is not read ahead.
void Enqueue(const char* name, std::size_t length, Queue queue) {
  if (ReaderCount == 0) return;
  std::uint32_t hash = Hash(name, length);
  if (2 * (EntryCount + 1) > TableSize && !GrowTable()) return;
  std::size_t position = Place(name, length, hash);
  if (Table[position] != 0) return;
  if (length > READ_AHEAD_FILE_LIMIT) return;  // no file has such a name
  const char* copy = StoreName(name, length);
  if (copy == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(Lock);
    if (!Reserve(reinterpret_cast<void**>(&Entries), &EntryCapacity,
                 EntryCount + 1, sizeof(Entry)) ||
        !Reserve(reinterpret_cast<void**>(&Queued[queue]),
                 &QueueCapacity[queue], QueueLength[queue] + 1,
                 sizeof(std::uint32_t)))
      return;  // the copy stays unused in its chunk
    Entries[EntryCount] = Entry{copy,
                                nullptr,
                                0,
                                hash,
                                static_cast<std::uint32_t>(QueueLength[queue]),
                                static_cast<std::uint8_t>(queue),
                                QUEUED};
    Queued[queue][QueueLength[queue]++] =
        static_cast<std::uint32_t>(EntryCount);
    EntryCount++;
    // Readers that are all asleep get one of them up at once; the rest
    // are woken when the walk opens its next file.
    if (Sleeping == ReaderCount) Work.notify_one();
    Unannounced = true;
  }
  Table[position] = static_cast<std::uint32_t>(EntryCount);
}

// Wakes the readers for the names queued, and the room made, since the
// last call. The names a file lists come in a burst while the walk reads
// it, and are announced together when it opens the next.
void Announce() {
  if (!Unannounced) return;
  Unannounced = false;
  std::lock_guard<std::mutex> hold(Lock);
  if (Sleeping > 0) Work.notify_all();
}

// Under Lock: the next name for a reader, from the includes first, or
// from the sources while less than half the room is used. Returns 0 when
// there is none to read now.
int NextQueued(std::uint32_t* id) {
  for (int queue = INCLUDES; queue < QUEUES; queue++) {
    std::size_t room =
        queue == INCLUDES ? READ_AHEAD_BYTES : READ_AHEAD_BYTES / 2;
    if (BytesHeld >= room) continue;
    // Names that the walk took from the queue are passed over.
    std::size_t at = ReaderAt[queue];
    if (at < WalkAt[queue] + LEAD) at = WalkAt[queue] + LEAD;
    for (; at < QueueLength[queue]; at++) {
      std::uint32_t next = Queued[queue][at];
      if (Entries[next].state == QUEUED) {
        ReaderAt[queue] = at + 1;
        *id = next;
        return 1;
      }
    }
    ReaderAt[queue] = at;
  }
  return 0;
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
  std::unique_lock<std::mutex> hold(Lock);
  for (;;) {
    std::uint32_t id;
    if (Stopping) return;
    if (!NextQueued(&id)) {
      Sleeping++;
      Work.wait(hold);
      Sleeping--;
      continue;
    }
    Entries[id].state = READING;
    const char* name = Entries[id].name;
    hold.unlock();
    std::size_t length = 0;
    char* bytes = ReadWhole(name, &length);
    hold.lock();
    Entry& entry = Entries[id];
    if (bytes != nullptr) {
      entry.bytes = bytes;
      entry.length = static_cast<std::uint32_t>(length);
      entry.state = READ;
      BytesHeld += length;
    } else {
      entry.state = LEFT;
    }
    Finished++;
    if (WalkWaiting) Read.notify_all();
  }
}

}  // namespace

int CanReadAhead() { return 1; }

void StartReadAhead(int threads) {
  if (threads > READ_AHEAD_THREADS_LIMIT) threads = READ_AHEAD_THREADS_LIMIT;
  if (threads < 2 || ReaderCount != 0) return;
  Readers = static_cast<std::thread*>(
      std::malloc(static_cast<std::size_t>(threads - 1) * sizeof(std::thread)));
  if (Readers == nullptr) return;
  Stopping = false;
  for (; ReaderCount < threads - 1; ReaderCount++) {
    // A thread that cannot be started is one reader fewer.
    try {
      new (&Readers[ReaderCount]) std::thread(ReadAhead);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (ReaderCount == 0) {
    std::free(Readers);
    Readers = nullptr;
  }
}

void ReadAheadSource(const char* path) {
  Enqueue(path, std::strlen(path), SOURCES);
}

void ReadAheadInclude(const char* name, std::size_t length) {
  Enqueue(name, length, INCLUDES);
}

int TakeReadAhead(const char* path, AheadBytes* taken) {
  if (TableSize == 0) return 0;
  Announce();
  std::size_t length = std::strlen(path);
  std::size_t position = Place(path, length, Hash(path, length));
  if (Table[position] == 0) return 0;
  std::uint32_t id = Table[position] - 1;
  std::unique_lock<std::mutex> hold(Lock);
  while (Entries[id].state == READING) {
    unsigned seen = Finished.load();
    hold.unlock();
    bool changed = Watch(Finished, seen);
    hold.lock();
    if (!changed && Finished.load() == seen && Entries[id].state == READING) {
      WalkWaiting = true;
      Read.wait(hold);
      WalkWaiting = false;
    }
  }
  Entry& entry = Entries[id];
  std::uint8_t state = entry.state;
  if (entry.position >= WalkAt[entry.queue])
    WalkAt[entry.queue] = entry.position + std::size_t{1};
  if (state == QUEUED || state == READ) entry.state = TAKEN;
  if (state != READ) return 0;
  taken->bytes = entry.bytes;
  taken->length = entry.length;
  entry.bytes = nullptr;
  return 1;
}

void ReleaseReadAhead(AheadBytes* taken) {
  {
    std::lock_guard<std::mutex> hold(Lock);
    // Readers wait for room only when half of it is used.
    if (BytesHeld >= READ_AHEAD_BYTES / 2) Unannounced = true;
    BytesHeld -= taken->length;
  }
  Announce();
  std::free(taken->bytes);
  taken->bytes = nullptr;
  taken->length = 0;
}

void StopReadAhead() {
  if (ReaderCount == 0) return;
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
  }
  Work.notify_all();
  for (int i = 0; i < ReaderCount; i++) {
    Readers[i].join();
    Readers[i].~thread();
  }
  std::free(Readers);
  Readers = nullptr;
  ReaderCount = 0;
  for (std::size_t id = 0; id < EntryCount; id++) std::free(Entries[id].bytes);
  for (std::size_t i = 0; i < NameChunkCount; i++) std::free(NameChunks[i]);
  std::free(NameChunks);
  NameChunks = nullptr;
  NameChunkCount = NameChunkCapacity = 0;
  ChunkUsed = ChunkSize = 0;
  std::free(Entries);
  Entries = nullptr;
  EntryCount = EntryCapacity = 0;
  for (int queue = 0; queue < QUEUES; queue++) {
    std::free(Queued[queue]);
    Queued[queue] = nullptr;
    QueueLength[queue] = QueueCapacity[queue] = 0;
    ReaderAt[queue] = WalkAt[queue] = 0;
  }
  BytesHeld = 0;
  std::free(Table);
  Table = nullptr;
  TableSize = 0;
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
