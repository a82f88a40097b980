#include "walk/rule_jobs.h"

#include <cstdint>
#include <cstring>

#include "base/messages.h"
#include "base/output.h"
#include "base/settings.h"
#include "host/platform.h"
#include "names/include_dirs.h"
#include "walk/extra_rules.h"
#include "walk/file_slots.h"
#include "walk/job_heap.h"
#include "walk/kept_readings.h"
#include "walk/memo_heap.h"
#include "walk/name_numbers.h"
#include "walk/rule_writer.h"
#include "walk/walk_reads.h"

namespace {

// A job costs the walk its queue and its commit, and the workers' wakes
// and the cache lines that go between the threads: on trees of some 3,000
// sources, jobs of closures of 260 to 650 names took as long or longer
// than the walk alone, of 1,275 names less. A source whose closure is
// likely smaller is the walk's.
const std::uint32_t JOB_NAMES_LEAST = 1024;

}  // namespace

#ifdef INCSIFT_THREADS

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// The jobs queued ahead of the one the walk commits next, at most, and
// the jobs waiting for a worker before a sleeping one is woken.
const std::size_t RING = 64;
const std::size_t WAKE_BACKLOG = 4;

// How long a thread watches for what it waits for before it sleeps: a
// sleep and its wake cost both threads more than that.
const std::chrono::nanoseconds WATCH(4000);

// A growing array on the jobs' heap. Returns 0 when memory is out, with the
// array as it was.
template <typename T>
int Reserve(T** array, std::size_t* capacity, std::size_t count) {
  void* block = *array;
  if (!ReserveOn(JOB_HEAP, &block, capacity, count, sizeof(T), 64)) return 0;
  *array = static_cast<T*>(block);
  return 1;
}

struct Job {
  // The source, as the walk queued it.
  char* path;
  std::size_t pathRoom;
  const SourceKind* kind;
  int way;
  std::uint32_t* own;  // the numbers of its own lines' names, in list order
  std::size_t ownCount, ownCapacity;
  std::uint32_t names;  // names numbered when it was queued
  // The list, as the walk's list would hold it, with room for the list's
  // limit from the start; and the rule, where a worker put it together.
  std::uint32_t* numbers;
  char** texts;
  std::uint32_t* lengths;
  std::size_t count, capacity, textCapacity, lengthCapacity;
  StagedRule rule;
  // Whether a worker staged the rule whole: else (no worker took the job,
  // its list went beyond its limit, or its memory ran out) the walk does
  // the job again as it commits it.
  int staged;
};

// A worker's mark of a number: the round of the job in hand where it is
// listed, and the name's text and length, copied from the memo the first
// time the worker lists it. The walk writes beside them in the memo's
// entries as it lists names: read there job after job, they went back and
// forth between the walk's cache and the workers'.
struct Mark {
  const char* text;  // null until first listed
  std::uint32_t length;
  std::uint32_t round;
};

// A worker's own: the mark of each number, and the stage its rules are put
// together in (RULE_STAGE_SIZE bytes; the walk's own has none, as it writes
// the rules it does to the output).
struct Worker {
  Mark* marks;
  std::size_t markCapacity;
  std::uint32_t round;
  char* stage;
  // A worker's list (SLOT_LIMIT names), which stays in its own cache from
  // job to job; the job's gets a copy only where the commit notes the names.
  std::uint32_t* numbers;
  char** texts;
  std::uint32_t* lengths;
};

// Where a closure is listed: a job's list, or a worker's.
struct ListInto {
  std::uint32_t* numbers;
  char** texts;
  std::uint32_t* lengths;
  std::size_t count;
};

struct RuleJobs {
  std::thread* threads = nullptr;
  Worker* workers = nullptr;
  Worker walk = {};  // the walk's own, for the jobs it does itself
  int asked = 0;     // workers to start as the first job comes
  int count = 0;     // workers started
  // The names of the closure last put together, by the walk or at a
  // commit: the walk's estimate of the next.
  std::uint32_t lastClosure = 0;
  Job ring[RING] = {};
  // The next job to commit: from there to the tail the jobs are pending.
  std::size_t head = 0;
};

// What the walk and the workers share, without a lock. The walk alone moves
// `tail` (the next place to queue in); `taken`, the next job for a worker or
// the walk to take, moves by exchange.
struct Shared {
  std::atomic<std::size_t> tail{0}, taken{0};
  std::atomic<int> running{0};      // workers about to take a job, or with one
  std::atomic<int> awake{0};        // workers started and not asleep
  std::atomic<int> idle{0};         // workers asleep (under the lock)
  std::atomic<bool> paused{false};  // the memo is about to move: take none
  std::atomic<bool> stopping{false};
  std::atomic<bool> walkWaits{false};  // asleep, for the head or for a pause
};

RuleJobs State;
Shared Ends;
// Only for the sleeps: a worker's for a job, the walk's for a job done or
// the workers out of the memo.
std::mutex Lock;
std::condition_variable WorkerWake, WalkWake;
// Whether the job at each place of the ring is done: stored by the worker
// that did it once its list and rule are written, loaded by the walk,
// which clears it as it commits the job.
std::atomic<bool> Done[RING];

// Watches for `ready` a while (WATCH). Returns whether it came.
template <typename Ready>
bool Watch(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + WATCH;
  do {
    for (int i = 0; i < 16; i++) {
      if (ready()) return true;
      PlatformPause();
    }
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

// The walk waits for `ready`: it watches a while, then sleeps until a
// worker that makes it true wakes it.
template <typename Ready>
void WalkWaitFor(Ready ready) {
  if (Watch(ready)) return;
  std::unique_lock<std::mutex> hold(Lock);
  Ends.walkWaits.store(true);
  WalkWake.wait(hold, ready);
  Ends.walkWaits.store(false);
}

// Whether a job waits for a worker.
inline bool JobWaits() {
  return !Ends.paused.load() && Ends.taken.load() != Ends.tail.load();
}

void ResetShared() {
  Ends.tail.store(0);
  Ends.taken.store(0);
  Ends.running.store(0);
  Ends.awake.store(0);
  Ends.idle.store(0);
  Ends.paused.store(false);
  Ends.stopping.store(false);
  Ends.walkWaits.store(false);
}

// Wakes one sleeping worker.
void WakeWorker() {
  std::lock_guard<std::mutex> hold(Lock);
  WorkerWake.notify_one();
}

// Gives `worker` a mark for each number below `names`, the new ones clear.
// Returns 0 when memory is out, with the marks as they were.
int CoverMarks(Worker* worker, std::size_t names) {
  const std::size_t marked = worker->markCapacity;
  if (!Reserve(&worker->marks, &worker->markCapacity, names)) return 0;
  if (worker->markCapacity != marked)
    std::memset(static_cast<void*>(worker->marks + marked), 0,
                (worker->markCapacity - marked) * sizeof(Mark));
  return 1;
}

// The mark of `number`, with its name's text and length.
inline Mark& MarkOf(Worker* worker, std::uint32_t number,
                    const NumberedName* names) {
  Mark& mark = worker->marks[number];
  if (mark.text == nullptr) {
    mark.text = names[number].text;
    mark.length = names[number].length;
  }
  return mark;
}

// Lists the number `number` for the job, unless it is listed; the list's
// limit is the walk's list's.
inline bool List(ListInto* list, Worker* worker, std::uint32_t number,
                 const NumberedName* names) {
  Mark& mark = MarkOf(worker, number, names);
  if (mark.round == worker->round) return true;
  if (list->count == SLOT_LIMIT) return false;
  mark.round = worker->round;
  list->numbers[list->count] = number;
  list->texts[list->count] = const_cast<char*>(mark.text);
  list->lengths[list->count] = mark.length;
  list->count++;
  return true;
}

// Lists the `count` numbers from `numbers` that are not listed, where the
// list has room for all of them. Most of them are listed already, and
// whether one is follows no pattern: each is written to the entry after the
// last one listed, and taken where it was not listed, with no jump on it.
inline void ListRun(ListInto* list, Worker* worker,
                    const std::uint32_t* numbers, std::uint32_t count,
                    const NumberedName* names) {
  const std::uint32_t round = worker->round;
  std::size_t listed = list->count;
  for (std::uint32_t i = 0; i < count; i++) {
    const std::uint32_t number = numbers[i];
    Mark& mark = MarkOf(worker, number, names);
    const std::size_t fresh = mark.round != round;
    mark.round = round;
    list->numbers[listed] = number;
    list->texts[listed] = const_cast<char*>(mark.text);
    list->lengths[listed] = mark.length;
    listed += fresh;
  }
  list->count = listed;
}

// Follows the closure of the job's own names through the kept readings, in
// the order the walk's list takes them, into `list`, with the marks of
// `worker`, which cover every number of the job. Returns false where the
// list goes beyond its limit.
bool ListClosure(const Job* job, Worker* worker, ListInto* list) {
  list->count = 0;
  if (++worker->round == 0) {
    for (std::size_t i = 0; i < worker->markCapacity; i++)
      worker->marks[i].round = 0;
    worker->round = 1;
  }
  const NumberedName* const names = NumberedNames();
  const Kept* const readings = KeptArray(job->way);
  const std::uint32_t* const yields = YieldArray();
  for (std::size_t i = 0; i < job->ownCount; i++)
    if (!List(list, worker, job->own[i], names)) return false;
  for (std::size_t slot = 0; slot < list->count; slot++) {
    const Kept kept = readings[list->numbers[slot]];
    if (kept.count <= SLOT_LIMIT - list->count) {
      ListRun(list, worker, yields + kept.first, kept.count, names);
      continue;
    }
    for (std::uint32_t i = 0; i < kept.count; i++)
      if (!List(list, worker, yields[kept.first + i], names)) return false;
  }
  return true;
}

// The walk's redo of a job no worker staged, into the job's own list.
bool ListJob(Job* job) {
  ListInto list = {job->numbers, job->texts, job->lengths, 0};
  const bool listed = ListClosure(job, &State.walk, &list);
  job->count = list.count;
  return listed;
}

// A worker's part of the job: its list, and its rule staged.
void Work(Job* job, Worker* worker) {
  ListInto list = {worker->numbers, worker->texts, worker->lengths, 0};
  if (!CoverMarks(worker, job->names) || !ListClosure(job, worker, &list))
    return;
  job->count = list.count;
  if (PhonyHeaders || DependRule) {
    std::memcpy(job->texts, list.texts, list.count * sizeof(char*));
    std::memcpy(job->lengths, list.lengths, list.count * sizeof(std::uint32_t));
  }
  job->rule.used = 0;
  job->rule.pieceCount = 0;
  job->rule.failed = 0;
  StageRule(job->path, job->kind, list.texts, list.lengths, list.count,
            worker->stage, JOB_HEAP, &job->rule);
  job->staged = !job->rule.failed;
}

// A worker is out of the job it took or was about to take: wakes the walk
// where it sleeps for that.
void LeaveJob() {
  Ends.running.fetch_sub(1);
  if (Ends.walkWaits.load()) {
    std::lock_guard<std::mutex> hold(Lock);
    WalkWake.notify_one();
  }
}

// Takes the next job and does it, unless the memo is about to move or no
// job waits. Returns 0 when it did none.
int TakeJob(Worker* worker) {
  std::size_t place = Ends.taken.load();
  if (Ends.paused.load() || place == Ends.tail.load()) return 0;
  // Counted before the pause is looked at again: the walk that pauses
  // waits for the count, so no worker reads the memo while it moves.
  Ends.running.fetch_add(1);
  if (Ends.paused.load() ||
      !Ends.taken.compare_exchange_strong(place, place + 1)) {
    LeaveJob();
    return !Ends.paused.load();  // another took it: try the next
  }
  // A worker awake wakes the next where jobs wait behind this one, so that
  // the walk seldom pays for a wake.
  if (Ends.idle.load() != 0 &&
      Ends.tail.load() - Ends.taken.load() >= WAKE_BACKLOG)
    WakeWorker();
  Work(&State.ring[place % RING], worker);
  Done[place % RING].store(true);
  LeaveJob();
  return 1;
}

// A worker, with marks for the `names` numbered as it was started. It takes
// its own memory first, on its own thread; one that finds none ends at
// once, and leaves the jobs to the others and to the walk. With no job to
// take it watches a while, then sleeps until woken.
void RunWorker(int index, std::size_t names) {
  Worker* worker = &State.workers[index];
  worker->stage = static_cast<char*>(JOB_HEAP.resize(nullptr, RULE_STAGE_SIZE));
  if (worker->stage == nullptr) return;
  worker->numbers = static_cast<std::uint32_t*>(
      JOB_HEAP.resize(nullptr, SLOT_LIMIT * sizeof(std::uint32_t)));
  if (worker->numbers == nullptr) return;
  worker->texts =
      static_cast<char**>(JOB_HEAP.resize(nullptr, SLOT_LIMIT * sizeof(char*)));
  if (worker->texts == nullptr) return;
  worker->lengths = static_cast<std::uint32_t*>(
      JOB_HEAP.resize(nullptr, SLOT_LIMIT * sizeof(std::uint32_t)));
  if (worker->lengths == nullptr || !CoverMarks(worker, names)) return;
  Ends.awake.fetch_add(1);
  while (!Ends.stopping.load()) {
    if (TakeJob(worker) ||
        Watch([] { return JobWaits() || Ends.stopping.load(); }))
      continue;
    std::unique_lock<std::mutex> hold(Lock);
    Ends.awake.fetch_sub(1);
    Ends.idle.fetch_add(1);
    WorkerWake.wait(hold, [] { return JobWaits() || Ends.stopping.load(); });
    Ends.idle.fetch_sub(1);
    Ends.awake.fetch_add(1);
  }
  Ends.awake.fetch_sub(1);
}

// Writes the job's rule and collects its names. A job no worker staged
// whole the walk does itself here, as it would have without the workers,
// in the memory made ready as the job was queued: only a list beyond its
// limit fails it. Returns 0 when it failed, after the message.
int Commit(Job* job) {
  if (!job->staged) {
    if (!ListJob(job)) {
      Report(MSG_OUT_OF_MEMORY);
      return 0;
    }
    WriteNamedRule(job->path, job->kind, job->texts, job->lengths, job->count);
  } else {
    // In the pieces the rule writer hands the output.
    const char* piece = job->rule.bytes != nullptr ? job->rule.bytes : "";
    for (std::size_t i = 0; i < job->rule.pieceCount; i++) {
      WriteOutput(piece, job->rule.pieces[i]);
      piece += job->rule.pieces[i];
    }
  }
  State.lastClosure = static_cast<std::uint32_t>(job->count);
  return NoteRuleNames(job->path, job->texts, job->lengths, job->count);
}

// Drops every job still pending, once one failed, and the messages held.
void DropRuleJobs() {
  // Jobs queued and not taken go at once, those taken once done.
  Ends.taken.store(Ends.tail.load());
  WalkWaitFor([] { return Ends.running.load() == 0; });
  State.head = Ends.tail.load();
  for (std::atomic<bool>& done : Done)
    done.store(false, std::memory_order_relaxed);
  DropHeldMessages();
}

// Lets the workers go on once the memo has moved (MemoResizeBetweenJobs):
// the walk is back from the memo's call when it comes here.
void Resume() {
  Ends.paused.store(false);
  if (Ends.idle.load() != 0 && JobWaits()) WakeWorker();
}

// Commits the job at the head, waiting for it with `wait`. Returns 1 when
// committed, 0 when it failed, -1 when it was not done (and not waited for)
// or there is none.
int CommitHead(bool wait) {
  if (State.head == Ends.tail.load(std::memory_order_relaxed)) return -1;
  if (Ends.paused.load(std::memory_order_relaxed)) Resume();
  Job* job = &State.ring[State.head % RING];
  std::atomic<bool>& done = Done[State.head % RING];
  if (!done.load(std::memory_order_acquire)) {
    if (!wait) return -1;
    // Where no worker has taken it the walk does it (at its commit, as it
    // is not staged) rather than wait for one.
    std::size_t head = State.head;
    if (!Ends.taken.compare_exchange_strong(head, head + 1))
      WalkWaitFor([&done] { return done.load(); });
  }
  // A job is done only once taken, by a worker or by the walk: a mark left
  // from another run or another place would commit one nobody took.
  ASSERT(Ends.taken.load(std::memory_order_relaxed) > State.head);
  // The messages of the commit are its own, in their place.
  HoldMessages(0);
  if (!Commit(job)) {
    DropRuleJobs();
    return 0;
  }
  // Only the walk moves the head; the job's place is free for the next.
  done.store(false, std::memory_order_relaxed);
  State.head++;
  if (State.head != Ends.tail.load(std::memory_order_relaxed))
    HoldMessages(1);
  else
    WriteHeldMessages();
  return 1;
}

void FreeJob(Job* job) {
  JOB_HEAP.release(job->path);
  JOB_HEAP.release(job->own);
  JOB_HEAP.release(job->numbers);
  JOB_HEAP.release(job->texts);
  JOB_HEAP.release(job->lengths);
  JOB_HEAP.release(job->rule.bytes);
  JOB_HEAP.release(job->rule.pieces);
  *job = Job();
}

}  // namespace

namespace {

// Starts the workers asked for, as the first job is queued: a run that
// queues none starts none. Returns 0 where none could be started, and no
// job is queued from then on.
int StartWorkers() {
  const std::size_t workers = static_cast<std::size_t>(State.asked);
  State.threads = static_cast<std::thread*>(
      JOB_HEAP.resize(nullptr, workers * sizeof(std::thread)));
  State.workers =
      static_cast<Worker*>(JOB_HEAP.resize(nullptr, workers * sizeof(Worker)));
  if (State.threads != nullptr && State.workers != nullptr) {
    const std::size_t names = NumberedCount();
    for (std::size_t i = 0; i < workers; i++) new (&State.workers[i]) Worker();
    for (; State.count < State.asked; State.count++) {
      try {
        new (&State.threads[State.count])
            std::thread(RunWorker, State.count, names);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  if (State.count != 0) return 1;
  JOB_HEAP.release(State.threads);
  JOB_HEAP.release(State.workers);
  State = RuleJobs();
  return 0;
}

}  // namespace

int ListIsClosed(Matcher matcher) {
  if (!RuleJobsRunning() || Finding()) return 0;
  const int way = ReadingWay(matcher);
  std::uint32_t yields = SlotCount;
  for (std::uint16_t slot = 0; slot < SlotCount; slot++) {
    const std::uint32_t number = SlotNumbers[slot];
    if (number == NO_NUMBER || !IsClosed(way, number)) return 0;
    yields += KeptReading(way, number).count;
  }
  // What the names yield at once is the least the closure holds; the last
  // closure put together is the likeliest size of this one.
  return yields >= JOB_NAMES_LEAST || State.lastClosure >= JOB_NAMES_LEAST;
}

void MarkListClosed(Matcher matcher) {
  if (!RuleJobsRunning() || Finding()) return;
  State.lastClosure = SlotCount;
  const int way = ReadingWay(matcher);
  for (std::uint16_t slot = 0; slot < SlotCount; slot++) {
    const std::uint32_t number = SlotNumbers[slot];
    if (number == NO_NUMBER) return;
    const std::uint32_t count = KeptReading(way, number).count;
    if (count == NOT_READ || count == NOT_OPENED) return;
  }
  for (std::uint16_t slot = 0; slot < SlotCount; slot++)
    MarkClosed(way, SlotNumbers[slot]);
}

void StartRuleJobs(int threads) {
  if (threads > 1 && CanReadAhead()) State.asked = threads - 1;
}

int RuleJobsRunning() { return State.asked != 0; }

int RuleJobsPending() {
  return State.head != Ends.tail.load(std::memory_order_relaxed);
}

int QueueRuleJob(const char* path, const SourceKind* kind, Matcher matcher) {
  if (State.count == 0 && !StartWorkers()) return -1;
  const std::size_t tail = Ends.tail.load(std::memory_order_relaxed);
  if (tail - State.head == RING && CommitHead(true) == 0) return 0;
  Job* job = &State.ring[tail % RING];
  const std::size_t length = std::strlen(path) + 1;
  const std::uint32_t names = NumberedCount();
  // All the memory the walk needs to do the job itself at its commit is
  // there before it is queued, so that a worker's running out never shows.
  if (!Reserve(&job->path, &job->pathRoom, length) ||
      !Reserve(&job->own, &job->ownCapacity, SlotCount) ||
      !Reserve(&job->numbers, &job->capacity, SLOT_LIMIT) ||
      !Reserve(&job->texts, &job->textCapacity, SLOT_LIMIT) ||
      !Reserve(&job->lengths, &job->lengthCapacity, SLOT_LIMIT) ||
      !CoverMarks(&State.walk, names))
    return -1;
  std::memcpy(job->path, path, length);
  job->kind = kind;
  job->way = ReadingWay(matcher);
  if (SlotCount != 0)
    std::memcpy(job->own, SlotNumbers, SlotCount * sizeof(std::uint32_t));
  job->ownCount = SlotCount;
  job->names = names;
  job->staged = 0;
  HoldMessages(1);
  Ends.tail.store(Ends.tail.load(std::memory_order_relaxed) + 1);
  // A sleeping worker is woken only where none is awake and a few jobs
  // wait: a wake costs the walk about as much as a job, a worker awake
  // takes every job it finds and wakes the next where jobs wait behind it,
  // and the walk does a job no worker took itself.
  if (Ends.paused.load(std::memory_order_relaxed))
    Resume();
  else if (Ends.awake.load() == 0 && Ends.idle.load() != 0 &&
           Ends.tail.load(std::memory_order_relaxed) - Ends.taken.load() >=
               WAKE_BACKLOG)
    WakeWorker();
  return 1;
}

int CommitRuleJobs() {
  int result;
  while ((result = CommitHead(false)) == 1) {
  }
  return result != 0;
}

int SettleRuleJobs() {
  if (!RuleJobsRunning()) return 1;
  int result;
  while ((result = CommitHead(true)) == 1) {
  }
  if (result == 0) return 0;
  WriteHeldMessages();
  return 1;
}

void StopRuleJobs() {
  if (State.threads == nullptr) {
    State = RuleJobs();
    ResetShared();
    return;
  }
  Ends.stopping.store(true);
  {
    std::lock_guard<std::mutex> hold(Lock);
    WorkerWake.notify_all();
  }
  for (int i = 0; i < State.count; i++) {
    State.threads[i].join();
    State.threads[i].~thread();
  }
  // What each worker took for itself, whether or not it ran.
  for (int i = 0; i < State.count; i++) {
    JOB_HEAP.release(State.workers[i].marks);
    JOB_HEAP.release(State.workers[i].stage);
    JOB_HEAP.release(State.workers[i].numbers);
    JOB_HEAP.release(State.workers[i].texts);
    JOB_HEAP.release(State.workers[i].lengths);
  }
  JOB_HEAP.release(State.walk.marks);
  for (Job& job : State.ring) FreeJob(&job);
  JOB_HEAP.release(State.threads);
  JOB_HEAP.release(State.workers);
  State = RuleJobs();
  ResetShared();
}

void* MemoResizeBetweenJobs(void* block, std::size_t size) {
  // Also a first block: the workers read the places the blocks stand in.
  if (State.count == 0) return MemoResize(block, size);
  Ends.paused.store(true);
  WalkWaitFor([] { return Ends.running.load() == 0; });
  // The workers stay paused until the walk next comes here: the memo
  // stores the block's new place only after this returns.
  return MemoResize(block, size);
}

#else  // a host without threads does every source on the walk's thread

void StartRuleJobs(int) {}
int RuleJobsRunning() { return 0; }
int ListIsClosed(Matcher) { return 0; }
void MarkListClosed(Matcher) {}
int RuleJobsPending() { return 0; }
int QueueRuleJob(const char*, const SourceKind*, Matcher) { return -1; }
int CommitRuleJobs() { return 1; }
int SettleRuleJobs() { return 1; }
void StopRuleJobs() {}
void* MemoResizeBetweenJobs(void* block, std::size_t size) {
  return MemoResize(block, size);
}

#endif
