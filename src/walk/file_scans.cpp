#include "walk/file_scans.h"

#include <cstring>

#include "base/messages.h"
#include "base/settings.h"
#include "names/dos_names.h"
#include "names/include_dirs.h"
#include "walk/extra_rules.h"
#include "walk/file_slots.h"
#include "walk/kept_readings.h"
#include "walk/name_numbers.h"
#include "walk/rule_jobs.h"
#include "walk/walk_reads.h"

namespace {

// The memo (the numbered names and the kept readings) only saves time, so
// running out of its heap costs only time: a name that cannot be numbered
// goes to the list by its text, a file whose name cannot be numbered is read
// as if there were no memo, and a reading that cannot be kept whole is not
// kept at all, so that the file is read again wherever it is met.

// The settings that decide which name is found for a name as written: the
// found names are kept while they stay as they are. Both only ever grow in
// a run, and the found name of a name that was not found may change when
// they do.
struct FoundSettings {
  std::uint16_t dosNames;
  std::uint32_t includeDirs;
};

// The scans' own state; the memo is the name numbers' and the kept
// readings'.
struct FileScans {
  FoundSettings foundFor = {0, 0};
};

FileScans State;

// Forgets the found names when the settings they were found under have
// changed since.
void KeepFoundNames() {
  if (State.foundFor.dosNames == DosNames &&
      State.foundFor.includeDirs == IncludeDirCount)
    return;
  ForgetFoundNumbers();
  State.foundFor = {DosNames, IncludeDirCount};
}

// Numbers `name` as NumberName does. A name new to the run is about to be
// listed, and its file read; but one in angle brackets is never opened as
// written.
int NumberListed(const char* name, std::uint32_t* number) {
  const std::uint32_t known = NumberedCount();
  if (!NumberName(name, number)) return 0;
  if (*number == known && !IsAngleName(name)) {
    const NumberedName& named = NumberedNames()[*number];
    WalkListsName(named.text, named.length);
  }
  return 1;
}

enum ReadResult {
  READ_FAILED = 0,  // the scan must end; reported
  READ_DONE = 1,    // read to its end
  READ_GONE = 2     // a nested file that cannot be opened; warned about
};

// Lists the file found for the include name `written`, numbered `number`
// (NO_NUMBER when it could not be numbered): the one place where the walk
// asks what a name as written stands for. A numbered name's find is kept
// in the found numbers, as nothing or as the number of the name found;
// the name found goes to the list by its text when it has no number.
int AddFound(const char* written, std::uint32_t number) {
  FoundName found;
  if (!FindInclude(written, &found)) return 0;
  std::uint32_t numberFound;
  int result = 1;
  if (found.path == nullptr) {
    if (number != NO_NUMBER) RecordFoundNothing(number);
  } else if (number != NO_NUMBER && NumberListed(found.path, &numberFound)) {
    RecordFoundNumber(number, numberFound);
  } else {
    result = AddFileSlot(found.path);
  }
  ReleaseFoundName(&found);
  return result;
}

// With --dos-names, search directories or --compiler-includes the list
// holds, for a name as written, the name found for it (or nothing), looked
// up once while the settings stay. Without the memory to number the name
// found, it goes to the list by its text.
int AddWritten(std::uint32_t number) {
  if (Finding()) {
    if (FoundNumbers()[number] == 0) {
      const int result = AddFound(NumberedNames()[number].text, number);
      if (FoundNumbers()[number] == 0) return result;
    }
    if (FoundNumbers()[number] == FOUND_NOTHING) return 1;
    number = FoundNumbers()[number] - 1;
  }
  return AddNumberedSlots(&number, 1, NumberedNames());
}

// One include name that a reading met, recorded as the reading's yield.
int AddInclude(const char* name, Recording* recording) {
  std::uint32_t number;
  if (!NumberListed(name, &number)) {
    LoseYield(recording);
    return AddFound(name, NO_NUMBER);
  }
  RecordYield(recording, number);
  return AddWritten(number);
}

// Reads `path` with `matcher`, adds the name of every include line and
// records it in `recording`. With `nested` zero a file that cannot be
// opened fails; otherwise it is a warning.
ReadResult ReadFile(const char* path, int nested, Matcher matcher,
                    Recording* recording) {
  WalkFile file;
  const int opened = OpenWalkFile(&file, path);
  // What may not be a regular file waits for the jobs: none pends where the
  // host opened it.
  ASSERT(!file.opened || !RuleJobsPending());
  if (!opened) {
    if (nested) {
      Report(MSG_WARN_CANT_OPEN, path);
      return NoteMissingFile(path) ? READ_GONE : READ_FAILED;
    }
    Report(MSG_CANT_OPEN, path);
    return READ_FAILED;
  }
  ReadResult result = READ_DONE;
  const char* names;
  std::uint32_t count;
  if (WalkFileNames(&file, matcher, &names, &count)) {
    // The names a reader met in the file, as this loop would meet them.
    for (std::uint32_t i = 0; i < count && result == READ_DONE; i++) {
      if (!AddInclude(names, recording)) result = READ_FAILED;
      names += std::strlen(names) + 1;
    }
    CloseWalkFile(&file);
    return result;
  }
  TextFile* text = WalkFileLines(&file);
  for (;;) {
    char* line;
    LineResult read = ReadLine(text, &line);
    if (read == LINE_END) break;
    if (read != LINE_OK) {
      result = READ_FAILED;
      break;
    }
    const char* name = MatchInclude(matcher, line);
    if (name != nullptr && !AddInclude(name, recording)) {
      result = READ_FAILED;
      break;
    }
  }
  CloseWalkFile(&file);
  return result;
}

// Replay's way with --dos-names, search directories or --compiler-includes,
// where a yield is listed as the name found for it: the yields are handed on
// through the names found, a piece at a time, and one that was not looked up
// yet, or is listed as nothing, goes the slow way.
int ReplayFound(Kept kept) {
  const std::uint32_t* const yields = KeptYields(kept);
  const std::size_t PIECE = 256;
  std::uint32_t found[PIECE];
  std::size_t i = 0;
  while (i < kept.count) {
    const std::uint32_t* const numbers = FoundNumbers();
    std::size_t mapped = 0;
    for (; i < kept.count && mapped < PIECE && numbers[yields[i]] != 0 &&
           numbers[yields[i]] != FOUND_NOTHING;
         i++)
      found[mapped++] = numbers[yields[i]] - 1;
    if (!AddNumberedSlots(found, mapped, NumberedNames())) return 0;
    if (mapped < PIECE && i < kept.count && !AddWritten(yields[i++])) return 0;
  }
  return 1;
}

// Lists again the names that the kept reading `kept` yielded, in one call
// to the list; `finding` is Finding(), which the walk asks once. Many files
// include nothing: for them there is nothing to do.
inline int Replay(Kept kept, bool finding) {
  if (kept.count == 0) return 1;
  if (finding) return ReplayFound(kept);
  return AddNumberedSlots(KeptYields(kept), kept.count, NumberedNames());
}

// Reads `path`, whose name has no number: nothing of it can be kept.
int ReadUnkept(const char* path, int nested, Matcher matcher) {
  Recording recording = BeginRecording();
  ReadResult result = ReadFile(path, nested, matcher, &recording);
  DropRecording(&recording);
  return result != READ_FAILED;
}

// Reads `path`, numbered `number`, and keeps what it yielded. Only a reading
// that reached the end, or a file that could not be opened, is kept; a
// failed reading is read again wherever it is met.
int ReadAndKeep(std::uint32_t number, const char* path, int nested,
                Matcher matcher) {
  const int way = ReadingWay(matcher);
  Recording recording = BeginRecording();
  ReadResult result = ReadFile(path, nested, matcher, &recording);
  if (result == READ_DONE)
    KeepReading(&recording, way, number);
  else if (result == READ_GONE)
    KeepUnopened(&recording, way, number);
  else
    DropRecording(&recording);
  return result != READ_FAILED;
}

// The scan of `path`, numbered `number`: replayed if it was kept, else read
// and kept.
int Scan(std::uint32_t number, const char* path, int nested, Matcher matcher) {
  const Kept kept = KeptReading(ReadingWay(matcher), number);
  if (kept.count < NOT_OPENED) return Replay(kept, Finding());
  if (kept.count == NOT_READ) return ReadAndKeep(number, path, nested, matcher);
  if (!nested) {
    Report(MSG_CANT_OPEN, path);
    return 0;
  }
  Report(MSG_WARN_CANT_OPEN, path);
  return NoteMissingFile(path);
}

// The file named `written`, opened as --dos-names finds it; it is not
// searched for.
int ScanNamed(const char* written, int nested, Matcher matcher) {
  KeepFoundNames();
  FoundName found;
  if (!FindName(written, &found)) return 0;
  std::uint32_t number;
  int result = NumberListed(found.path, &number)
                   ? Scan(number, found.path, nested, matcher)
                   : ReadUnkept(found.path, nested, matcher);
  ReleaseFoundName(&found);
  return result;
}

// Whether the source `path` is to be read now: not where its reading is
// kept (or it is kept as one that cannot be opened), so that it is not
// opened.
int SourceIsToBeRead(const char* path, Matcher matcher) {
  std::uint32_t number;
  if (Finding() || !NumberListed(path, &number)) return 1;
  return KeptReading(ReadingWay(matcher), number).count == NOT_READ;
}

}  // namespace

int ScanSourceFile(const char* path, Matcher matcher) {
  // While jobs are pending only a regular source is read: another waits
  // for them.
  if (RuleJobsPending() && SourceIsToBeRead(path, matcher) &&
      !HoldWalkFile(path) && !SettleRuleJobs())
    return 0;
  ClearFileSlots();
  ForgetMissingFiles();
  WalkBeginsClosure(matcher);
  const int scanned = ScanNamed(path, 0, matcher);
  DropHeldWalkFile();
  return scanned;
}

int ScanListedFile(std::uint16_t slot, Matcher matcher) {
  const std::uint32_t number = SlotNumbers[slot];
  if (number == NO_NUMBER) return ReadUnkept(FileSlot[slot], 1, matcher);
  return Scan(number, FileSlot[slot], 1, matcher);
}

int ScanListedFiles(Matcher matcher) {
  const int way = ReadingWay(matcher);
  const bool finding = Finding();
  // The list grows behind the slot while the walk runs, and its array may
  // move: its end is read afresh after every add or read, and its names
  // through FileSlot only where a file is read. A name itself stays put
  // while its file is read, and the numbers beside the names never move.
  KeptWay readings = KeptReadings(way);
  const std::uint32_t* const numbers = SlotNumbers;  // never moves
  const std::size_t PIECE = 64;
  NumberedRun runs[PIECE];
  std::uint16_t slot = 0;
  for (;;) {
    // Most listed files were read before, and most of those include
    // nothing: they are passed over here, with the list's end held still,
    // and the yields of the others up to that end are listed again in one
    // call, in the order of their slots, as one call for each would.
    const std::uint16_t held = SlotCount;
    Kept kept = {0, 0};
    std::size_t count = 0;
    for (; slot < held; slot++) {
      kept = KeptIn(readings, numbers[slot]);
      if (kept.count == 0) continue;
      if (finding || kept.count >= NOT_OPENED || count == PIECE) break;
      runs[count++] = NumberedRun{KeptYields(kept), kept.count};
    }
    if (count != 0) {
      if (!AddNumberedRuns(runs, count, NumberedNames())) return 0;
      continue;
    }
    if (slot == held) return 1;
    if (kept.count < NOT_OPENED) {
      if (!Replay(kept, finding)) return 0;
    } else {
      if (!ScanListedFile(slot, matcher)) return 0;
      readings = KeptReadings(way);  // one more may be kept now
    }
    slot++;
  }
}

int ScanIncludedFile(const char* path, Matcher matcher) {
  return ScanNamed(path, 1, matcher);
}

void ReleaseFileScans() {
  ReleaseNameNumbers();
  ReleaseKeptReadings();
  State = FileScans();
}
