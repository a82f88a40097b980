#include "cli/incsift.h"

#include <cstring>

#include "ahead/ahead_heap.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/settings.h"
#include "base/source_kinds.h"
#include "host/platform.h"
#include "names/dos_names.h"
#include "names/include_dirs.h"
#include "names/listings.h"
#include "text/text_file.h"
#include "walk/extra_rules.h"
#include "walk/file_scans.h"
#include "walk/file_slots.h"
#include "walk/rule_jobs.h"
#include "walk/rule_writer.h"
#include "walk/scanner.h"
#include "walk/walk_reads.h"

#ifndef INCSIFT_VERSION
#error "the build defines INCSIFT_VERSION, the project's version"
#endif

namespace {

// The run's own state, as Program() leaves it at the start of a run.
struct Program {
  // Response files open at the moment.
  int responseDepth = 0;
  // Set by --help and --version: the run is over, and it has succeeded.
  int runFinished = 0;
  // The output file of --output=FILE, a copy of FILE; null while the rules
  // go to standard output.
  char* outputPath = nullptr;
};

Program State;

inline bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The threads that read files when --jobs does not say: the processors the
// process may use, but no more than this, where the bench (bench.py
// --read-ahead) shows the gain end on the large tree and on 100,000
// sources.
const int DEFAULT_THREADS = 6;

// Fewer sources than this on the command line, and no response file, and
// the default reads on one thread: starting the readers costs a run more
// than they gain it on so few files (about a tenth of a run of 100 sources).
const int DEFAULT_THREADS_SOURCES = 256;

// The command line's sources are read ahead this many arguments in front
// of the one being processed. The readers must not run out of names while
// the walk is a batch behind: a reader out of names sleeps, and each wake
// costs the run tens of microseconds.
const int SOURCES_AHEAD = 1024;

const char JOBS_OPTION[] = "--jobs=";

// The value of --jobs=N: N threads read files, 1 to WALK_THREADS_LIMIT,
// in decimal digits alone. Returns 0 for anything else.
int ReadJobCount(const char* text, int* count) {
  int value = 0;
  const char* p = text;
  for (; IsDigit(*p); p++) {
    value = value * 10 + (*p - '0');
    if (value > WALK_THREADS_LIMIT) return 0;
  }
  if (p == text || *p != '\0' || value == 0) return 0;
  *count = value;
  return 1;
}

// The argument as ProcessArgument takes it, past its leading blanks.
const char* Unblanked(const char* argument) {
  while (IsBlank(*argument)) argument++;
  return argument;
}

// Each line of the file `name` is one argument; the lines are neither split
// nor expanded.
void WriteOut(const char* text) { WriteOutput(text, std::strlen(text)); }

// What --help writes for the source kinds: one line for each run of
// records with the same target extension and scanner.
void WriteSourceKinds() {
  const std::size_t COLUMN = 24;
  const SourceKind* kind = SourceKinds;
  while (kind->Scanner != SCAN_END) {
    char line[128] = "  ";
    std::size_t used = 2;
    const SourceKind* first = kind;
    for (; kind->Scanner == first->Scanner &&
           std::strcmp(kind->ObjectExt, first->ObjectExt) == 0;
         kind++) {
      if (kind != first && used + kind->SourceExtLen + 1 >= COLUMN) break;
      if (kind != first) line[used++] = ' ';
      std::memcpy(line + used, kind->SourceExt, kind->SourceExtLen);
      used += kind->SourceExtLen;
    }
    while (used < COLUMN) line[used++] = ' ';
    line[used] = '\0';
    WriteOut(line);
    WriteOut(first->ObjectExt);
    WriteOut("  ");
    WriteOut(ScannedLines(first));
    WriteOut("\n");
  }
}

void Help() {
  static const char* const lines[] = {
      "Usage: incsift [options] files...\n",
      "Writes a make dependency rule for each source file to standard "
      "output.\n",
      "\n",
      "Options, each in force for the arguments after it:\n",
      "  -tN           tab stops every N columns (default 4)\n",
      "  -lN           wrap the rules to N columns (default 80)\n",
      "  @file         take further arguments from file, one per line\n",
      "  --dos-names   find names as DOS does, with letters in either case\n",
      "                and \\ or / between directories\n",
      "  --include-dir=DIRS\n",
      "                search the directories DIRS (separated by ;) for an\n",
      "                include that is not found as written\n",
      "  --long-lines  read lines of any length (else at most 254 "
      "characters)\n",
      "  --compiler-includes\n",
      "                read include lines as the compilers do: blanks after "
      "#,\n",
      "                <name> searched for in --include-dir only, quoted "
      "names\n",
      "                in assembler\n",
      "  --phony-headers\n",
      "                after the rules, an empty rule for each included "
      "file named\n",
      "  --omit-missing\n",
      "                leave included files that cannot be opened out of "
      "the rules\n",
      "  --target-prefix=TEXT\n",
      "                TEXT in front of every target (obj/ gives "
      "obj/main.obj)\n",
      "  --object-ext=EXT\n",
      "                EXT for .obj as the objects' extension (.o gives "
      "main.o)\n",
      "  --output=FILE\n",
      "                write the rules to FILE, which only a run that "
      "succeeds\n",
      "                replaces, and leaves untouched when they are the "
      "same\n",
      "  --depend-rule\n",
      "                with --output, a rule that remakes FILE when a file "
      "it read\n",
      "                changes\n",
      "  --make=NAME   the make that reads the rules: posix (the default, "
      "for\n",
      "                makes that continue lines with \\) or wmake (with "
      "&)\n",
      "  --jobs=N      read files on N threads, the whole run (default: "
      "the\n",
      "                processors the run may use, up to 6; one for fewer "
      "than\n",
      "                256 sources and no response file)\n",
      "  --help        write this text and stop\n",
      "  --version     write the version and stop\n",
      "\n",
      "Source files: their extensions, the target's, the lines read:\n",
  };
  for (const char* line : lines) WriteOut(line);
  WriteSourceKinds();
  static const char* const recipes[] = {
      "\n",
      "Recipes for make, the sources in SOURCES (a tab begins a command):\n",
      "  GNU make, in the makefile:\n",
      "    INCSIFT_FLAGS = --depend-rule --phony-headers --omit-missing\n",
      "    depend.mk: Makefile\n",
      "    \tincsift $(INCSIFT_FLAGS) --output=$@ $(SOURCES)\n",
      "    \ttouch $@\n",
      "    ifneq ($(filter-out clean,$(or $(MAKECMDGOALS),all)),)\n",
      "    include depend.mk\n",
      "    endif\n",
      "  BSD make, in the makefile; run make depend before make:\n",
      "    INCSIFT_FLAGS = --depend-rule --phony-headers --omit-missing\n",
      "    depend: .depend\n",
      "    .depend: Makefile\n",
      "    \tincsift ${INCSIFT_FLAGS} --output=$@ ${SOURCES}\n",
      "    \ttouch $@\n",
      "  Open Watcom wmake, in the makefile; run wmake depend before wmake:\n",
      ("    INCSIFT_FLAGS = --make=wmake --depend-rule --phony-headers "
       "--omit-missing\n"),
      "    depend: depend.mak .SYMBOLIC\n",
      "    depend.mak: makefile\n",
      "    \tincsift $(INCSIFT_FLAGS) --output=$@ $(SOURCES)\n",
      "    \twtouch $@\n",
      "    !if exist(depend.mak)\n",
      "    !include depend.mak\n",
      "    !endif\n",
      "  Borland and Microsoft makes: !include depend.mak, and by hand:\n",
      "    incsift --omit-missing --output=depend.mak @sources.rsp\n",
  };
  for (const char* line : recipes) WriteOut(line);
}

// The text behind `name`, which ends in '=', when `argument` begins with
// it; else null.
const char* OptionValue(const char* argument, const char* name) {
  std::size_t length = std::strlen(name);
  if (std::strncmp(argument, name, length) != 0) return nullptr;
  return argument + length;
}

// --make=NAME: the make that reads the rules from here on.
int SetMake(const char* name) {
  if (std::strcmp(name, "posix") == 0) {
    SetMakeName(MAKE_POSIX);
  } else if (std::strcmp(name, "wmake") == 0) {
    SetMakeName(MAKE_WMAKE);
  } else {
    Report(MSG_UNKNOWN_MAKE, name);
    return 0;
  }
  return 1;
}

// --output=FILE: the rules from here on go to a new file beside `path`,
// which replaces it at the end of a run that succeeds.
int BeginOutputFile(const char* path) {
  if (State.outputPath != nullptr) {
    Report(MSG_SECOND_OUTPUT_FILE, path);
    return 0;
  }
  if (*path == '\0') {
    Report(MSG_OUTPUT_WITHOUT_NAME);
    return 0;
  }
  std::size_t size = std::strlen(path) + 1;
  char* copy = static_cast<char*>(PlatformAllocate(size));
  if (copy == nullptr) {
    Report(MSG_OUT_OF_MEMORY);
    return 0;
  }
  std::memcpy(copy, path, size);
  OutputOpened opened = OpenOutputFile(copy);
  if (opened != OUTPUT_OPENED) {
    if (opened == OUTPUT_NO_MEMORY)
      Report(MSG_OUT_OF_MEMORY);
    else
      Report(MSG_CANT_CREATE, copy);
    PlatformRelease(copy);
    return 0;
  }
  State.outputPath = copy;
  return 1;
}

// Ends the output file, if there is one: it is replaced when `status` is 0,
// and left as it was otherwise. Returns the run's status, 1 when the output
// file failed.
int EndOutputFile(int status) {
  if (State.outputPath == nullptr) return status;
  switch (CloseOutputFile(status == 0)) {
    case OUTPUT_DONE:
      break;
    case OUTPUT_WRITE_FAILED:
      Report(MSG_CANT_WRITE, State.outputPath);
      status = 1;
      break;
    case OUTPUT_REPLACE_FAILED:
      Report(MSG_CANT_REPLACE, State.outputPath);
      status = 1;
      break;
  }
  PlatformRelease(State.outputPath);
  State.outputPath = nullptr;
  return status;
}

// What an argument asks of the run, read from it once. A failure is only
// recorded here: it is reported when the run comes to the argument.
enum Action {
  SOURCE,         // scan `text` as a source of `kind`
  UNRECOGNIZED,   // `text` names a source of no kind: `refusal`, fails
  RESPONSE_FILE,  // take the arguments in the file `text`
  REFUSED,        // an option refused: `refusal` quoting `text`, fails
  TAKE,           // hand the value `text` to the option's take
  FLAG,           // turn the option's setting on
  TAB_SIZE,       // -tN: `number`
  LINE_WIDTH,     // -lN: `number`
  JOBS,           // --jobs: `number` threads read files
  HELP,
  VERSION
};

// The options that are words. A name that ends in '=' takes the rest of the
// argument as its value; any other stands alone. Looked for in this order.
struct WordOption {
  const char* name;
  Action action;                     // TAKE, FLAG, JOBS, HELP or VERSION
  int (*take)(const char* value);    // TAKE: the success flag
  void (*set)(std::uint16_t value);  // FLAG: the setting
};

const WordOption WORD_OPTIONS[] = {
    {"--output=", TAKE, BeginOutputFile, nullptr},
    {"--target-prefix=", TAKE, SetTargetPrefix, nullptr},
    {"--object-ext=", TAKE, SetObjectExtension, nullptr},
    {"--phony-headers", FLAG, nullptr, SetPhonyHeaders},
    {"--omit-missing", FLAG, nullptr, SetOmitMissing},
    {"--include-dir=", TAKE, AddIncludeDirs, nullptr},
    {"--depend-rule", FLAG, nullptr, SetDependRule},
    {"--make=", TAKE, SetMake, nullptr},
    {"--dos-names", FLAG, nullptr, SetDosNames},
    {"--compiler-includes", FLAG, nullptr, SetCompilerIncludes},
    {"--long-lines", FLAG, nullptr, SetLongLines},
    {JOBS_OPTION, JOBS, nullptr, nullptr},
    {"--help", HELP, nullptr, nullptr},
    {"--version", VERSION, nullptr, nullptr},
};

struct Argument {
  Action action;
  std::uint16_t number;
  const char* text;
  const SourceKind* kind;    // SOURCE
  const WordOption* option;  // TAKE and FLAG
  Message refusal;           // UNRECOGNIZED and REFUSED: the message
};

// The argument is refused: the run, when it comes to it, reports `refusal`
// quoting `text`, and fails.
void Refuse(Argument* parsed, Message refusal, const char* text) {
  parsed->action = REFUSED;
  parsed->refusal = refusal;
  parsed->text = text;
}

// Whether the argument is an option or a response file, which may change
// the settings for the sources behind it.
inline bool IsSetting(const Argument& argument) {
  return argument.action != SOURCE && argument.action != UNRECOGNIZED;
}

// The option `argument` ("-..."): a word, or -tN or -lN.
void ParseOption(const char* argument, Argument* parsed) {
  for (const WordOption& option : WORD_OPTIONS) {
    const char* value = OptionValue(argument, option.name);
    bool valued = option.name[std::strlen(option.name) - 1] == '=';
    if (value == nullptr || (!valued && *value != '\0')) continue;
    parsed->action = option.action;
    parsed->option = &option;
    parsed->text = value;
    int count;
    if (option.action == JOBS && ReadJobCount(parsed->text, &count))
      parsed->number = static_cast<std::uint16_t>(count);
    else if (option.action == JOBS)
      Refuse(parsed, MSG_INVALID_JOB_COUNT, value);
    return;
  }
  char letter = argument[1];
  bool tab = letter == 't' || letter == 'T';
  if (!tab && letter != 'l' && letter != 'L') {
    Refuse(parsed, MSG_UNKNOWN_OPTION, argument);
    return;
  }
  parsed->text = argument + 2;
  // Tab stops are computed by dividing by the tab size: 0 is refused here.
  bool read = ReadOptionValue(parsed->text, &parsed->number) &&
              (!tab || parsed->number != 0);
  if (read)
    parsed->action = tab ? TAB_SIZE : LINE_WIDTH;
  else
    Refuse(parsed, tab ? MSG_INVALID_TAB_SIZE : MSG_INVALID_LINE_WIDTH,
           parsed->text);
}

void ParseArgument(const char* argument, Argument* parsed) {
  *parsed = Argument{SOURCE, 0, nullptr, nullptr, nullptr, MSG_COUNT};
  argument = Unblanked(argument);
  if (*argument == '@') {
    parsed->action = RESPONSE_FILE;
    parsed->text = argument + 1;
  } else if (*argument == '-') {
    ParseOption(argument, parsed);
  } else {
    parsed->text = argument;
    parsed->kind = FindSourceKind(argument);
    if (parsed->kind == nullptr) {
      parsed->action = UNRECOGNIZED;
      parsed->refusal = MSG_UNRECOGNIZED_EXTENSION;
    }
  }
}

// A response file's lines looked at before the walk comes to them, so
// that its sources are read ahead as the command line's are: a copy of its
// bytes read by the line rule in force, and where that stands. Nothing is
// looked at beyond an option or a response file that the walk has still to
// process: the line rule itself may change with it.
struct LookingAhead {
  char* bytes;  // null: the file is not looked at ahead
  TextFile text;
  int read;     // lines read ahead
  int setting;  // the last of them that is an option or a response file
  bool ended;
};

// Looks at the lines of the response file in front of line `current` (from
// 0), the one the walk reads next, and queues the sources among them for
// reading ahead, up to SOURCES_AHEAD lines ahead, once half are processed.
void LookAhead(LookingAhead* ahead, int current) {
  if (ahead->bytes == nullptr || ahead->read - current > SOURCES_AHEAD / 2)
    return;
  while (!ahead->ended && ahead->setting < current &&
         ahead->read - current < SOURCES_AHEAD) {
    Line line;
    if (NextLine(&ahead->text, LongLines != 0, &line) != LINE_OK) {
      ahead->ended = true;
      break;
    }
    const int at = ahead->read++;
    // The text zero-terminated: where it stands, in the copy, where the byte
    // behind it is no part of a later read; else in a copy of its own.
    char* text = line.text;
    if (!line.cut) {
      text = static_cast<char*>(AheadResize(nullptr, line.length + 1));
      if (text == nullptr) {
        ahead->ended = true;
        break;
      }
      std::memcpy(text, line.text, line.length);
    }
    text[line.length] = '\0';
    Argument parsed;
    ParseArgument(text, &parsed);
    if (IsSetting(parsed)) {
      ahead->setting = at;
    } else if (parsed.action == SOURCE && at > current) {
      // The walk opens the source in hand itself, as on the command line.
      WalkWillScan(parsed.text, ScannerMatcher(parsed.kind), true);
    }
    if (text != line.text) AheadRelease(text);
  }
}

int ProcessResponseFile(const char* name) {
  if (State.responseDepth >= RESPONSE_DEPTH_LIMIT) {
    Report(MSG_CANT_OPEN, name);
    return 0;
  }
  FoundName found;
  WalkFile file;
  if (!FindName(name, &found)) {
    ReleaseFoundName(&found);
    return 0;
  }
  // A regular file, where reading ahead runs, is read whole at once and
  // looked at ahead; anything else is opened and read as ever.
  LookingAhead ahead = {nullptr, {}, 0, -1, false};
  if (OpenWholeWalkFile(&file, found.path)) {
    std::size_t length;
    const char* bytes = WalkFileBytes(&file, &length);
    ahead.bytes = static_cast<char*>(AheadResize(nullptr, length + 1));
    if (ahead.bytes != nullptr) {
      if (length != 0) std::memcpy(ahead.bytes, bytes, length);
      OpenTextBytes(&ahead.text, found.path, ahead.bytes, length);
    }
  } else {
    const int opened = OpenWalkFile(&file, found.path);
    // What may not be a regular file waits for the jobs: none pends where
    // the host opened it.
    ASSERT(!file.opened || !RuleJobsPending());
    if (!opened) {
      Report(MSG_CANT_OPEN, found.path);
      ReleaseFoundName(&found);
      return 0;
    }
  }
  State.responseDepth++;
  int result = 1;
  TextFile* text = WalkFileLines(&file);
  for (int current = 0;; current++) {
    LookAhead(&ahead, current);
    char* line;
    LineResult read = ReadLine(text, &line);
    if (read == LINE_END) break;
    if (read != LINE_OK || !ProcessArgument(line)) {
      result = 0;
      break;
    }
  }
  CloseWalkFile(&file);
  AheadRelease(ahead.bytes);
  State.responseDepth--;
  ReleaseFoundName(&found);
  return result;
}

// Does what the argument asks. Returns the success flag; a failure has been
// reported.
int Perform(const Argument& argument) {
  // An option may change the settings, and a response file may be no
  // regular file: the rules before them are written out first.
  if (IsSetting(argument) && !SettleRuleJobs()) return 0;
  switch (argument.action) {
    case SOURCE:
      return ScanWithKind(argument.text, 0, argument.kind);
    case UNRECOGNIZED:
    case REFUSED:
      Report(argument.refusal, argument.text);
      return 0;
    case RESPONSE_FILE:
      return ProcessResponseFile(argument.text);
    case TAKE:
      return argument.option->take(argument.text);
    case FLAG:
      argument.option->set(1);
      return 1;
    case TAB_SIZE:
      SetTabSize(argument.number);
      return 1;
    case LINE_WIDTH:
      SetLineWidth(argument.number);
      return 1;
    case JOBS:
      return 1;  // the run was started with the count
    case HELP:
      // What --help and --version write never goes to the output file.
      EndOutputFile(1);
      Help();
      State.runFinished = 1;
      return 0;
    case VERSION:
      EndOutputFile(1);
      WriteOut("incsift " INCSIFT_VERSION "\n");
      State.runFinished = 1;
      return 0;
  }
  return 0;
}

// The command line's arguments argv[1] to argv[argc - 1], parsed in turn
// into plan[0] to plan[argc - 2]. Returns the plan, or null after writing
// "Out of memory\n".
Argument* ParseCommandLine(int argc, char** argv) {
  Argument* plan = static_cast<Argument*>(
      PlatformAllocate(static_cast<std::size_t>(argc - 1) * sizeof(Argument)));
  if (plan == nullptr) {
    Report(MSG_OUT_OF_MEMORY);
    return nullptr;
  }
  for (int i = 1; i < argc; i++) ParseArgument(argv[i], &plan[i - 1]);
  return plan;
}

// The threads that read files in this run: the last --jobs on the command
// line, or the default (one thread for a short command line). A --jobs
// with a wrong value ends the run when the run comes to it; until then the
// walk reads alone.
int ThreadsForRun(const Argument* plan, int count) {
  int threads = 0;  // none said; the host is asked only then
  int sources = 0;
  bool responseFile = false;
  for (int i = 0; i < count; i++) {
    const Argument& argument = plan[i];
    if (argument.action == REFUSED && argument.refusal == MSG_INVALID_JOB_COUNT)
      return 1;
    if (argument.action == JOBS) threads = argument.number;
    if (argument.action == RESPONSE_FILE) responseFile = true;
    if (!IsSetting(argument)) sources++;
  }
  if (threads == 0 && !responseFile && sources < DEFAULT_THREADS_SOURCES)
    return 1;
  if (threads == 0) {
    threads = PlatformProcessors();
    if (threads > DEFAULT_THREADS) threads = DEFAULT_THREADS;
  }
  return threads;
}

// Where FeedSources stands in the plan: the next argument to feed, and the
// last option or response file fed (-1: none), which may change the
// settings before the walk comes to the sources behind it.
struct Feeding {
  int fed;
  int lastSetting;
};

// Tells the walk of the command line's sources up to SOURCES_AHEAD
// arguments in front of plan[current], once half of them are processed. A
// source is to be read the way the settings give when it is fed: so none
// is fed while an option or a response file is processed, and the readers
// do not look in one behind an option or a response file that the walk has
// still to process.
void FeedSources(const Argument* plan, int count, int current,
                 Feeding* feeding) {
  if (feeding->fed - current > SOURCES_AHEAD / 2) return;
  if (IsSetting(plan[current])) return;
  // The walk opens the source in hand itself: it wants it before a reader
  // could be done with it.
  if (feeding->fed <= current) feeding->fed = current + 1;
  int last = count - current > SOURCES_AHEAD ? current + SOURCES_AHEAD : count;
  for (; feeding->fed < last; feeding->fed++) {
    const Argument& argument = plan[feeding->fed];
    if (IsSetting(argument)) {
      feeding->lastSetting = feeding->fed;
      continue;
    }
    if (argument.action != SOURCE) continue;
    WalkWillScan(argument.text, ScannerMatcher(argument.kind),
                 feeding->lastSetting <= current);
  }
}

int RunArguments(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 1;
  }
  if (!InitFileSlots()) return 1;
  Argument* plan = ParseCommandLine(argc, argv);
  if (plan == nullptr) {
    ReleaseRun();
    return 1;
  }
  const int count = argc - 1;
  const int threads = ThreadsForRun(plan, count);
  StartWalkReads(threads);
  StartRuleJobs(threads);
  int status = 0;
  Feeding feeding = {0, -1};
  for (int i = 0; i < count && status == 0 && !State.runFinished; i++) {
    FeedSources(plan, count, i, &feeding);
    if (!Perform(plan[i]) && !State.runFinished) status = 1;
  }
  // The rules of the jobs still pending, and the messages held behind them.
  if (!SettleRuleJobs()) status = 1;
  StopRuleJobs();
  StopWalkReads();
  PlatformRelease(plan);
  if (status == 0 && !State.runFinished && DependRule) {
    if (State.outputPath == nullptr) {
      Report(MSG_DEPEND_RULE_WITHOUT_OUTPUT);
      status = 1;
    } else {
      CollectedNames files = DependFiles();
      if (files.count != 0)
        WriteListRule(State.outputPath, files.names, files.lengths,
                      files.count);
    }
  }
  // Also after a failure: the rules written before it name them.
  CollectedNames phony = PhonyNames();
  WriteEmptyRules(phony.names, phony.lengths, phony.count);
  ReleaseRun();
  return status;
}

}  // namespace

int ReadOptionValue(const char* text, std::uint16_t* value) {
  const char* p = text;
  while (IsWhiteSpace(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    p++;
  }
  if (!IsDigit(*p)) return 0;
  // Arithmetic modulo 65536 all the way: the result is the number itself
  // modulo 65536, however many digits it has.
  std::uint16_t number = 0;
  for (; IsDigit(*p); p++)
    number = static_cast<std::uint16_t>(number * 10 + (*p - '0'));
  *value = negative ? static_cast<std::uint16_t>(0u - number) : number;
  return 1;
}

int ProcessArgument(const char* argument) {
  Argument parsed;
  ParseArgument(argument, &parsed);
  return Perform(parsed);
}

void ReleaseRun() {
  // The list and the memo go together: the list holds the memo's numbers.
  FreeFileSlots();
  ReleaseFileScans();
  ReleaseListings();
  ReleaseExtraRules();
  ReleaseIncludeDirs();
  ResetSettings();
}

void Usage() { ReportUsage(); }

int ProgramEntry(int argc, char** argv) {
  ResetSettings();
  State = Program();
  int status = RunArguments(argc, argv);
  if (!FlushOutput()) {
    Report(MSG_CANT_WRITE_OUTPUT);
    status = 1;
  }
  status = EndOutputFile(status);
  ResetOutput();
  return status;
}
