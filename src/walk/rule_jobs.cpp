#include "walk/rule_jobs.h"

#include <cstdint>
#include <cstring>

#include "base/messages.h"
#include "base/output.h"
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

// A job costs the walk about as much as following a closure of this many
// names itself (its queue, its wake, its commit): a source whose own names
// yield fewer is the walk's.
const std::uint32_t JOB_NAMES_LEAST = 256;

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
  return yields >= JOB_NAMES_LEAST;
}

void MarkListClosed(Matcher matcher) {
  if (!RuleJobsRunning() || Finding()) return;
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

#ifdef INCSIFT_THREADS

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// The jobs queued ahead of the one the walk commits next, at most, and
// the jobs waiting for a worker before one is woken.
const std::size_t RING = 64;
const std::size_t WAKE_BACKLOG = 4;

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

// A worker's own: the mark of each number listed for the job in hand, and
// the stage its rules are put together in (RULE_STAGE_SIZE bytes; the
// walk's own has none, as it writes the rules it does to the output).
struct Worker {
  std::uint32_t* marks;
  std::size_t markCapacity;
  std::uint32_t round;
  char* stage;
};

struct RuleJobs {
  std::thread* threads = nullptr;
  Worker* workers = nullptr;
  Worker walk = {};  // the walk's own, for the jobs it does itself
  int asked = 0;     // workers to start as the first job comes
  int count = 0;     // workers started
  Job ring[RING] = {};
  // The jobs from `head` (the next to commit, the walk's alone) to `tail`
  // (the next place to queue in), and `taken`, the next for a worker to
  // take: those two, and the rest below, under the lock.
  std::size_t head = 0, tail = 0, taken = 0;
  int running = 0;      // jobs in the workers' hands
  int idle = 0;         // workers waiting for a job
  bool paused = false;  // the memo is about to move: take no job
  bool stopping = false;
  bool walkWaits = false;  // for the job at the head, or for a pause
};

RuleJobs State;
std::mutex Lock;
std::condition_variable WorkerWake, WalkWake;
// Whether the job at each place of the ring is done: stored by the worker
// that did it once its list and rule are written (release), loaded by the
// walk (acquire), which clears it as it commits the job.
std::atomic<bool> Done[RING];

// Gives `worker` a mark for each number below `names`, the new ones clear.
// Returns 0 when memory is out, with the marks as they were.
int CoverMarks(Worker* worker, std::size_t names) {
  const std::size_t marked = worker->markCapacity;
  if (!Reserve(&worker->marks, &worker->markCapacity, names)) return 0;
  if (worker->markCapacity != marked)
    std::memset(worker->marks + marked, 0,
                (worker->markCapacity - marked) * sizeof(std::uint32_t));
  return 1;
}

// Lists the number `number` for the job, unless it is listed; the list's
// limit is the walk's list's.
inline bool List(Job* job, Worker* worker, std::uint32_t number,
                 const NumberedName* names) {
  if (worker->marks[number] == worker->round) return true;
  if (job->count == SLOT_LIMIT) return false;
  worker->marks[number] = worker->round;
  job->numbers[job->count] = number;
  job->texts[job->count] = const_cast<char*>(names[number].text);
  job->lengths[job->count] = names[number].length;
  job->count++;
  return true;
}

// Follows the closure of the job's own names through the kept readings, in
// the order the walk's list takes them, into the job's list, with the marks
// of `worker`, which cover every number of the job. Returns false where the
// list goes beyond its limit.
bool ListClosure(Job* job, Worker* worker) {
  job->count = 0;
  if (++worker->round == 0) {
    std::memset(worker->marks, 0, worker->markCapacity * sizeof(std::uint32_t));
    worker->round = 1;
  }
  const NumberedName* const names = NumberedNames();
  const Kept* const readings = KeptArray(job->way);
  const std::uint32_t* const yields = YieldArray();
  for (std::size_t i = 0; i < job->ownCount; i++)
    if (!List(job, worker, job->own[i], names)) return false;
  for (std::size_t slot = 0; slot < job->count; slot++) {
    const Kept kept = readings[job->numbers[slot]];
    for (std::uint32_t i = 0; i < kept.count; i++)
      if (!List(job, worker, yields[kept.first + i], names)) return false;
  }
  return true;
}

// A worker's part of the job: its list, and its rule staged.
void Work(Job* job, Worker* worker) {
  if (!CoverMarks(worker, job->names) || !ListClosure(job, worker)) return;
  job->rule.used = 0;
  job->rule.pieceCount = 0;
  job->rule.failed = 0;
  StageRule(job->path, job->kind, job->texts, job->lengths, job->count,
            worker->stage, JOB_HEAP, &job->rule);
  job->staged = !job->rule.failed;
}

// A worker, with marks for the `names` numbered as it was started. It takes
// its own memory first, on its own thread; one that finds none ends at
// once, and leaves the jobs to the others and to the walk.
void RunWorker(int index, std::size_t names) {
  Worker* worker = &State.workers[index];
  worker->stage = static_cast<char*>(JOB_HEAP.resize(nullptr, RULE_STAGE_SIZE));
  if (worker->stage == nullptr || !CoverMarks(worker, names)) return;
  std::unique_lock<std::mutex> hold(Lock);
  for (;;) {
    while (!State.stopping && (State.paused || State.taken == State.tail)) {
      State.idle++;
      WorkerWake.wait(hold);
      State.idle--;
    }
    if (State.stopping) return;
    Job* job = &State.ring[State.taken++ % RING];
    State.running++;
    hold.unlock();
    Work(job, worker);
    hold.lock();
    Done[job - State.ring].store(true, std::memory_order_release);
    State.running--;
    if (State.walkWaits) WalkWake.notify_one();
  }
}

// Writes the job's rule and collects its names. A job no worker staged
// whole the walk does itself here, as it would have without the workers,
// in the memory made ready as the job was queued: only a list beyond its
// limit fails it. Returns 0 when it failed, after the message.
int Commit(Job* job) {
  if (!job->staged) {
    if (!ListClosure(job, &State.walk)) {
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
  return NoteRuleNames(job->path, job->texts, job->lengths, job->count);
}

// Drops every job still pending, once one failed, and the messages held.
void DropRuleJobs() {
  std::unique_lock<std::mutex> hold(Lock);
  // Jobs queued and not taken go at once, those taken once done.
  State.taken = State.tail;
  State.walkWaits = true;
  WalkWake.wait(hold, [] { return State.running == 0; });
  State.walkWaits = false;
  State.head = State.tail;
  for (std::atomic<bool>& done : Done)
    done.store(false, std::memory_order_relaxed);
  hold.unlock();
  DropHeldMessages();
}

// Lets the workers go on once the memo has moved (MemoResizeBetweenJobs):
// the walk is back from the memo's call when it comes here. Under the lock.
void Resume() {
  if (!State.paused) return;
  State.paused = false;
  if (State.idle != 0) WorkerWake.notify_all();
}

// Commits the job at the head, waiting for it with `wait`. Returns 1 when
// committed, 0 when it failed, -1 when it was not done (and not waited for)
// or there is none.
int CommitHead(bool wait) {
  if (State.head == State.tail) return -1;
  Job* job = &State.ring[State.head % RING];
  std::atomic<bool>& done = Done[State.head % RING];
  if (!done.load(std::memory_order_acquire) || State.paused) {
    std::unique_lock<std::mutex> hold(Lock);
    Resume();
    if (!done.load() && wait && State.taken == State.head) {
      // No worker has taken it: the walk does it (at its commit, as it is
      // not staged) rather than wait for one.
      State.taken++;
    } else if (!done.load()) {
      if (!wait) return -1;
      State.walkWaits = true;
      WalkWake.wait(hold, [&done] { return done.load(); });
      State.walkWaits = false;
    }
  }
  // The messages of the commit are its own, in their place.
  HoldMessages(0);
  if (!Commit(job)) {
    DropRuleJobs();
    return 0;
  }
  // Only the walk moves the head; the job's place is free for the next.
  done.store(false, std::memory_order_relaxed);
  State.head++;
  if (State.head != State.tail)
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

void StartRuleJobs(int threads) {
  if (threads > 1 && CanReadAhead()) State.asked = threads - 1;
}

int RuleJobsRunning() { return State.asked != 0; }

int RuleJobsPending() { return State.head != State.tail; }

int QueueRuleJob(const char* path, const SourceKind* kind, Matcher matcher) {
  if (State.count == 0 && !StartWorkers()) return -1;
  if (State.tail - State.head == RING && CommitHead(true) == 0) return 0;
  Job* job = &State.ring[State.tail % RING];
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
  std::lock_guard<std::mutex> hold(Lock);
  State.tail++;
  // A worker is woken only once a few jobs wait: a wake costs the walk
  // about as much as a job, and a worker awake takes every job it finds.
  if (State.paused)
    Resume();
  else if (State.idle != 0 && State.tail - State.taken >= WAKE_BACKLOG)
    WorkerWake.notify_one();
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
    return;
  }
  {
    std::lock_guard<std::mutex> hold(Lock);
    State.stopping = true;
  }
  WorkerWake.notify_all();
  for (int i = 0; i < State.count; i++) {
    State.threads[i].join();
    State.threads[i].~thread();
  }
  // What each worker took for itself, whether or not it ran.
  for (int i = 0; i < State.count; i++) {
    JOB_HEAP.release(State.workers[i].marks);
    JOB_HEAP.release(State.workers[i].stage);
  }
  JOB_HEAP.release(State.walk.marks);
  for (Job& job : State.ring) FreeJob(&job);
  JOB_HEAP.release(State.threads);
  JOB_HEAP.release(State.workers);
  State = RuleJobs();
}

void* MemoResizeBetweenJobs(void* block, std::size_t size) {
  // Also a first block: the workers read the places the blocks stand in.
  if (State.count == 0) return MemoResize(block, size);
  std::unique_lock<std::mutex> hold(Lock);
  State.paused = true;
  State.walkWaits = true;
  WalkWake.wait(hold, [] { return State.running == 0; });
  State.walkWaits = false;
  // The workers stay paused until the walk next comes here: the memo
  // stores the block's new place only after this returns.
  return MemoResize(block, size);
}

#else  // a host without threads does every source on the walk's thread

void StartRuleJobs(int) {}
int RuleJobsRunning() { return 0; }
int RuleJobsPending() { return 0; }
int QueueRuleJob(const char*, const SourceKind*, Matcher) { return -1; }
int CommitRuleJobs() { return 1; }
int SettleRuleJobs() { return 1; }
void StopRuleJobs() {}
void* MemoResizeBetweenJobs(void* block, std::size_t size) {
  return MemoResize(block, size);
}

#endif
