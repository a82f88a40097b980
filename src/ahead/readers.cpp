#include "ahead/readers.h"

#include <cstring>

#include "text/line_rule.h"
#include "text/matchers.h"

// It keeps no state, and is built with or without threads. Most lines open
// with something else: they are passed over on their first character that
// is no blank, whatever their length.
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

#if INCSIFT_THREADS

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "ahead/ahead_heap.h"
#include "ahead/rings.h"
#include "ahead/whole_file.h"
#include "base/name_table.h"
#include "host/platform.h"
#include "text/text_file.h"

namespace {

// The walk, waiting for a file a reader is in the middle of, watches its
// state for this many pauses, a few microseconds, before it sleeps: most
// files are read by then, and a sleep and a wake cost more.
const int WALK_WATCHES = 200;

// With up to this many readers, the walk, about to wait for a reader, first
// reads the next name it listed that no reader has claimed, as a reader
// would. Where the closures bring in their headers the readers are the
// limit, and they keep the walk waiting for about as long as it takes over
// a file. Once readers stopped by the budget slept until half of it was
// back, five readers (the default on the bench's large tree) left the walk
// such names too, and it gained there as well; with many more it would
// come back later than the file it waits for is read. With one reader there
// are no such names: a lone reader leaves the names the walk listed to it.
const int WALK_READS_UP_TO = 8;  // readers

// A reader's own room for what it meets in one file.
struct MetRoom {
  char* bytes;
  std::size_t size;
  std::size_t used;
};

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

struct ReaderState {
  // The readers. The walk starts the first, which starts the others (each
  // start costs the starter a good part of a millisecond), and says in
  // `started` how many run.
  std::thread* threads = nullptr;
  int asked = 0;
  // The processor the walk ran on as it started the first reader, which the
  // readers keep off; and the one the first reader ran on as it started the
  // others, which they keep off too.
  int walkProcessor = -1;
  int starterProcessor = -1;
  std::atomic<int> started{0};
  alignas(64) std::atomic<std::size_t> held{0};  // read, not yet handed back
  alignas(64) std::atomic<bool> stopping{false};
  // Sleeping: a reader out of work counts itself in `sleepers`, looks once
  // more and sleeps at once; the walk wakes one only when all sleep, so
  // that it makes no call into the host while one is awake, and a reader
  // that leaves work behind the name it claimed wakes the next.
  // The walk, waiting for a file a reader is in the middle of, watches its
  // state first for a few microseconds, and only then sleeps, marked by
  // `walkAsleep`.
  alignas(64) std::atomic<int> sleepers{0};
  alignas(64) std::atomic<bool> walkAsleep{false};
  std::mutex sleepLock;
  std::condition_variable readersWake, walkWake;
  // The walk's own rooms, as it reads ahead itself.
  Looking walkLooking = {};
};

ReaderState State;

// A name for a reader: one the walk listed, or while less than half the
// room is used a source, or else a name the readers met. A lone reader
// leaves the names the walk listed to it: the walk comes to them soon,
// and would wait for one reader more often than it gains.
Entry* NextName() {
  std::size_t held = State.held.load(std::memory_order_relaxed);
  if (held >= READ_AHEAD_BYTES) return nullptr;
  Entry* entry = State.asked > 1 ? Claim(INCLUDES) : nullptr;
  if (entry == nullptr && held < READ_AHEAD_BYTES / 2) entry = Claim(SOURCES);
  if (entry == nullptr && held < READ_AHEAD_BYTES / 2) entry = Claim(MET);
  return entry;
}

// Whether a reader may find a name to read now.
bool WorkFor() {
  std::size_t held = State.held.load();
  if (held >= READ_AHEAD_BYTES) return false;
  for (int queue = State.asked > 1 ? INCLUDES : SOURCES; queue < QUEUES;
       queue++) {
    if (queue != INCLUDES && held >= READ_AHEAD_BYTES / 2) break;
    if (Waiting(queue)) return true;
  }
  return false;
}

// Whether a sleeping reader is worth waking: a name waits for it, and the
// budget has room for many files, not for just the one. Readers that
// stopped at the budget sleep until the walk has taken half of it back (a
// quarter for the names it did not list), and then read in a burst: woken
// at each file handed back, they would sleep and wake once a file.
bool WorthWaking() {
  std::size_t held = State.held.load();
  if (State.asked > 1 && held < READ_AHEAD_BYTES / 2 && Waiting(INCLUDES))
    return true;
  if (held >= READ_AHEAD_BYTES / 4) return false;
  return Waiting(SOURCES) || Waiting(MET);
}

// Wakes one sleeping reader where a name waits for it.
void WakeNext() {
  if (State.sleepers.load() == 0 || !WorthWaking()) return;
  std::lock_guard<std::mutex> hold(State.sleepLock);
  State.readersWake.notify_one();
}

const std::size_t MET_ROOM = 4096;  // to begin with

// Makes room for `need` bytes more. Returns 0 when memory is out.
int RoomFor(MetRoom* room, std::size_t need) {
  if (room->used + need <= room->size) return 1;
  std::size_t size = room->size < MET_ROOM ? MET_ROOM : room->size * 2;
  while (room->used + need > size) size *= 2;
  char* grown = static_cast<char*>(AheadResize(room->bytes, size));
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
      std::uint32_t hash = NameHash(name, nameLength);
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
  MetNames* names = static_cast<MetNames*>(AheadResize(nullptr, room->used));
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
      AheadResize(entry->bytes, at + sizeof head + head.size));
  if (grown == nullptr) return;
  std::memcpy(grown + at, &head, sizeof head);
  std::memcpy(grown + at + sizeof head, looking.all.bytes, head.size);
  entry->bytes = grown;
  entry->named = NAMED;
}

// Reads the file of `entry`, claimed by `reader` (or by the walk, as
// WALK_READER), and looks in it with `looking`: READ with its bytes, or
// LEFT for the walk to open.
void ReadClaimed(Entry* entry, int reader, Looking* looking) {
  std::size_t length = 0;
  char* bytes = ReadWholeFile(entry->name, READ_AHEAD_FILE_LIMIT,
                              WHOLE_AS_OPENED, &length);
  if (bytes != nullptr) {
    entry->bytes = bytes;
    entry->length = static_cast<std::uint32_t>(length);
    entry->reader = static_cast<std::uint8_t>(reader);
    // The bytes are the walk's once READ is stored: they are looked in
    // before.
    if (entry->way != NOT_LOOKED_IN) {
      MetNames* met = LookInside(bytes, length, entry->way, looking);
      if (met != nullptr) PushMetNames(met);  // for the walk
      AttachNames(entry, *looking);
    }
    State.held.fetch_add(HeldBy(entry->bytes, length, entry->named),
                         std::memory_order_relaxed);
  }
  entry->state.store(bytes != nullptr ? READ : LEFT);
}

// Reader number `reader`: 0 for the first.
void ReadAhead(int reader) {
  if (reader != 0) PlatformKeepOffProcessor(State.starterProcessor);
  PlatformOwnHandles();
  // A thread's first allocation makes its heap, which can take as long as
  // reading many files: it is made before the reader claims a name that
  // the walk may be waiting for.
  Looking looking = {};
  for (MetRoom* room : {&looking.met, &looking.all}) {
    room->bytes = static_cast<char*>(AheadResize(nullptr, MET_ROOM));
    if (room->bytes != nullptr) room->size = MET_ROOM;
  }
  while (!State.stopping.load(std::memory_order_acquire)) {
    // Before a name is claimed, which the walk may be waiting for.
    FreeSpent(reader);
    Entry* entry = NextName();
    if (entry == nullptr) {
      std::unique_lock<std::mutex> hold(State.sleepLock);
      State.sleepers.fetch_add(1);
      if (!State.stopping.load() && !WorkFor()) State.readersWake.wait(hold);
      State.sleepers.fetch_sub(1);
      continue;
    }
    WakeNext();  // the next sleeper, where names wait behind this one
    ReadClaimed(entry, reader, &looking);
    if (State.walkAsleep.load()) {
      std::lock_guard<std::mutex> hold(State.sleepLock);
      State.walkWake.notify_one();
    }
  }
  AheadRelease(looking.met.bytes);
  AheadRelease(looking.all.bytes);
}

// The first reader: moves off the walk's processor, so that neither
// waits for the other to be moved there and the readers it starts run
// elsewhere too; then starts the others, and reads. Each new reader may be
// queued on the first one's processor, behind it for the rest of its time
// slice (up to milliseconds, which made the first headers wait): it is let
// run there once, and moves off that processor too. A thread that cannot
// be started is one reader fewer.
void FirstReader() {
  PlatformKeepOffProcessor(State.walkProcessor);
  State.starterProcessor = PlatformCurrentProcessor();
  int started = 1;
  for (; started < State.asked; started++) {
    try {
      new (&State.threads[started]) std::thread(ReadAhead, started);
    } catch (const std::system_error&) {
      break;
    }
    std::this_thread::yield();
  }
  State.started.store(started, std::memory_order_release);
  ReadAhead(0);
}

}  // namespace

void WalkReadsAhead() {
  if (State.asked < 2 || State.asked > WALK_READS_UP_TO ||
      State.held.load(std::memory_order_relaxed) >= READ_AHEAD_BYTES)
    return;
  Entry* entry = Claim(INCLUDES);
  if (entry != nullptr) ReadClaimed(entry, WALK_READER, &State.walkLooking);
}

std::uint8_t WaitForReader(const Entry& entry) {
  std::uint8_t state;
  for (int i = 0; i < WALK_WATCHES; i++) {
    state = entry.state.load(std::memory_order_acquire);
    if (state != READING) return state;
    PlatformPause();
  }
  std::unique_lock<std::mutex> hold(State.sleepLock);
  State.walkAsleep.store(true);
  while ((state = entry.state.load()) == READING) State.walkWake.wait(hold);
  State.walkAsleep.store(false);
  return state;
}

int StartReaders(int readers) {
  if (readers < 1 || State.asked != 0) return State.asked;
  State.threads = static_cast<std::thread*>(AheadResize(
      nullptr, static_cast<std::size_t>(readers) * sizeof(std::thread)));
  if (State.threads == nullptr) return 0;
  State.asked = readers;
  PlatformRoomForReaders(State.asked);
  State.walkProcessor = PlatformCurrentProcessor();
  try {
    new (&State.threads[0]) std::thread(FirstReader);
    // A new thread is often queued on its starter's processor, where it
    // would wait for the walk's time slice to end: the walk lets it run
    // there once, and it moves off at once.
    std::this_thread::yield();
  } catch (const std::system_error&) {
    AheadRelease(State.threads);
    State.threads = nullptr;
    State.asked = 0;
  }
  return State.asked;
}

int ReadersAsked() { return State.asked; }

void WakeReaders() {
  // A reader awake comes to the names itself, and wakes the next.
  if (State.sleepers.load() < State.asked) return;
  WakeNext();
}

void GiveRoom(std::size_t bytes) {
  State.held.fetch_sub(bytes);
  WakeReaders();
}

int StopReaders() {
  if (State.asked == 0) return 0;
  State.stopping.store(true);
  {
    std::lock_guard<std::mutex> hold(State.sleepLock);
    State.readersWake.notify_all();
  }
  // The first reader says how many it started once it is done starting.
  int started;
  while ((started = State.started.load(std::memory_order_acquire)) == 0)
    std::this_thread::yield();
  for (int i = 0; i < started; i++) {
    State.threads[i].join();
    State.threads[i].~thread();
  }
  // Everything afresh, in one place.
  AheadRelease(State.threads);
  State.threads = nullptr;
  State.asked = 0;
  State.walkProcessor = State.starterProcessor = -1;
  State.started.store(0, std::memory_order_relaxed);
  State.held.store(0, std::memory_order_relaxed);
  State.stopping.store(false, std::memory_order_relaxed);
  State.walkAsleep.store(false, std::memory_order_relaxed);
  State.sleepers.store(0, std::memory_order_relaxed);
  AheadRelease(State.walkLooking.met.bytes);
  AheadRelease(State.walkLooking.all.bytes);
  State.walkLooking = {};
  return started;
}

#endif
