// The walk on several cores. A source whose include lines name only closed
// files (kept_readings.h: every file they lead to is kept, and opened) needs
// no file opened for the rest of its rule: following its closure through
// the kept readings and putting its rule together is left to a job, which
// a worker of its own does while the walk goes on to the next sources. The
// walk's thread writes each job's rule, and collects its names for the
// rules after the last, in the order of the sources, as it would have
// written them itself; a source of any other kind it does itself, once the
// jobs before it are written out.
//
// Who may change what:
//
// | state                         | the walk's thread      | a worker        |
// |-------------------------------|------------------------|-----------------|
// | the ring's tail, the pause    | queues, pauses, resumes| reads           |
// | (atomic, no lock)             |                        |                 |
// | the next job to take (atomic) | takes the head by      | takes the next  |
// |                               | exchange, where none   | by exchange     |
// |                               | took it; drops the rest|                 |
// | the ring's head, the estimate | commits                | never           |
// | a job's source, own names and | while it is not queued | reads (its own) |
// | room for its list             |                        |                 |
// | a job's list and rule         | reads once it is done; | writes (its own)|
// |                               | writes the list of one | rule, and list  |
// |                               | no worker staged       | where noted     |
// | a worker's marks, list and    | its own marks; frees a | its own only,   |
// | stage                         | worker's once joined   | made as it      |
// |                               |                        | starts          |
// | the lock                      | only to sleep and to   | the same        |
// |                               | wake a sleeper         |                 |
// | the memo (numbered names,     | writes; moves arrays   | reads, while it |
// | kept readings)                | only while paused      | has a job       |
// | the settings                  | never while one pends  | reads           |
// | output, messages, the list,   | all                    | never           |
// | the rules after the last      |                        |                 |
//
// Invariants:
// 1. Jobs are committed in the order they were queued, which is the order
//    of the sources, and a source the walk does itself is begun only once
//    every job before it is committed, except for reading its own lines.
//    A job is taken once, in the order queued: by a worker, or by the walk
//    itself (with marks of its own) where it would wait for the job at the
//    head and no worker has taken it.
// 2. A job opens no file, reports nothing and writes no output: what it
//    puts together reaches the output from the walk's thread alone. A job
//    that no worker staged whole (none took it, its list went beyond its
//    limit or its memory ran out) the walk does again at its commit, and
//    writes its rule itself; only there may it fail, where the walk's own
//    list would (beyond its limit), and the walk reports it at its turn.
// 3. While a job is pending the walk opens nothing but a regular file
//    (walk_reads.h, HoldWalkFile) and holds its messages (messages.h): what
//    is not a regular file is opened when one thread would open it.
// 4. A worker reads only the memo's entries of closed files, which never
//    change, and the memo's arrays move only while no job runs: the walk
//    pauses the workers and waits for their jobs first, and lets them go on
//    at its next call here, once the memo holds the new place
//    (MemoResizeBetweenJobs).
// 5. The settings do not change while a job is pending: the walk commits
//    every job before it processes an option or a response file.
// 6. Once a job's commit fails, every job after it, and every message held,
//    is dropped: nothing of the sources after it reaches the output or
//    standard error.
// 7. A worker or the walk that waits watches a few microseconds, then
//    sleeps under the lock until woken: a worker that counts itself asleep
//    looks at the tail once more, and the walk that moves the tail then
//    sees the sleeper; a worker that leaves a job looks whether the walk
//    sleeps for it after it said it done. A worker reads the memo only
//    between counting itself running and leaving, and takes no job once
//    the walk paused: the walk that pauses waits for none to be running.
// 8. The jobs take all their memory from the jobs' heap (job_heap.h).
//    Whatever the walk needs to do a job itself is there before the job is
//    queued (its source, its own names, room for its list, the walk's
//    marks), and a job without it is not queued: the walk does the source
//    itself. So only a worker's memory can run out for a queued job (its
//    marks grown, its rule staged), and the walk then does the job again.
//    A worker makes its marks and its stage on its own thread as it starts;
//    one that cannot ends at once, and leaves the jobs to the others and to
//    the walk.
#ifndef INCSIFT_RULE_JOBS_H
#define INCSIFT_RULE_JOBS_H

#include "base/source_kinds.h"
#include "text/matchers.h"

// Starts `threads` - 1 workers; with 1 or fewer, or where no thread can be
// started, none, and no job is ever queued.
void StartRuleJobs(int threads);

// Whether the workers run, and whether a job is queued and not committed.
int RuleJobsRunning();
int RuleJobsPending();

// Whether the rest of the top-level source whose own lines the list now
// holds, read with `matcher`, is to be a job: workers run, every name
// listed is numbered and closed that way, with no name found for another,
// and its closure is likely large enough to be worth a job: its names
// yield that many at once, or the closure last put together held as many.
int ListIsClosed(Matcher matcher);

// Marks every file of the list closed, read with `matcher`, where each of
// them was kept whole that way, and notes the list's size for the estimate
// of the next closure: called once a source's closure is walked.
void MarkListClosed(Matcher matcher);

// Queues the rest of the top-level source `path` of the kind `kind` as a
// job, from the names of its own lines in the list. Returns 1 when it is
// queued; 0 when a commit it waited for (the ring was full) failed, after
// the message; -1 when no memory was there for the job (or no worker could
// be started), and the walk is to do the source itself.
int QueueRuleJob(const char* path, const SourceKind* kind, Matcher matcher);

// Commits the jobs at the head of the ring that are done, without waiting.
// Returns 0 when one failed, after its message.
int CommitRuleJobs();

// Commits every pending job, waiting for each, then writes the messages
// held. Returns 0 when one failed, after its message.
int SettleRuleJobs();

// Stops the workers and frees the jobs; every job must be settled.
void StopRuleJobs();

#endif
