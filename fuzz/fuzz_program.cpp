// The whole program on an in-memory tree decoded from the input, with any of
// its options. Beyond not crashing, a run must keep what make relies on: the
// status is 0 exactly when standard error holds nothing but warnings; every
// file is closed, the output file too; after a successful run the
// include-name list is released; and where no option changes what a rule
// looks like, standard output holds only well-formed rules, each naming its
// source.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/fake_platform.h"
#include "../tests/program_state.h"
#include "base/source_kinds.h"
#include "cli/incsift.h"
#include "walk/file_slots.h"

namespace {

// Bytes below 0x20 stand for the pieces that matter to the scanners. No
// decoded text holds '-' or '\\' (but an option's value), so only the
// options below change the settings, and where none changes the shape of
// the rules a backslash in the output is always a continuation marker.
const char* const TOKENS[32] = {
    "#include \"", "include ", "INCLUDE ", "\"",    "\r\n", "\n",   "\r",
    "\x1a",        "\0",       " ",        "\t",    ";",    "a.h",  "b.h",
    "A.H",         "a.c",      "@",        "x.asm", "y.rc", "sub/", ".",
    "c",           "h",        "inc",      "s",     "S",    "C",    "rc",
    "<",           ">",        "#",        "r.rsp"};

std::string Decode(const std::uint8_t* data, std::size_t size,
                   bool asValue = false) {
  std::string text;
  for (std::size_t i = 0; i < size; i++) {
    std::uint8_t b = data[i];
    if (b < 32) {
      const char* token = TOKENS[b];
      text += b == 8 ? std::string(1, '\0') : std::string(token);
    } else if (!asValue && (b == '-' || b == '\\')) {
      text += 'z';
    } else {
      text += static_cast<char>(b);
    }
  }
  return text;
}

// Every option of the program, spelled as it is given, its value (if it
// takes one) behind it in the same argument. An argument that begins with
// 0xFD is the option its next byte picks, and the rest of the argument its
// value. `shape`: whether it may change what a rule looks like, or write
// other text to standard output, or send the rules elsewhere.
struct Option {
  const char* spelling;
  bool shape;
};
const Option OPTIONS[] = {
    {"-t", true},
    {"-l", true},
    {"-T", true},
    {"-L", true},
    {"--dos-names", false},
    {"--include-dir=", false},
    {"--long-lines", false},
    {"--omit-missing", false},
    {"--jobs=", false},
    {"--phony-headers", true},
    {"--target-prefix=", true},
    {"--object-ext=", true},
    {"--output=", true},
    {"--depend-rule", true},
    {"--make=", true},
    {"--help", true},
    {"--version", true},
    // New options go last: the seeds pick the options by their place.
    {"--compiler-includes", false},
};
const std::size_t OPTION_COUNT = sizeof OPTIONS / sizeof *OPTIONS;
const char OPTION_MARK = '\xFD';

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  lines.pop_back();  // behind the last newline
  return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The first line of a rule: target, colon, tabs, then the source, whose
// stem is the target's.
bool NamesItsSource(const std::string& line) {
  for (const SourceKind* kind = SourceKinds; kind->Scanner != SCAN_END;
       kind++) {
    for (std::size_t colon = line.find(':'); colon != std::string::npos;
         colon = line.find(':', colon + 1)) {
      std::string target = line.substr(0, colon);
      if (!EndsWith(target, kind->ObjectExt)) continue;
      std::string stem = target.substr(0, target.size() - kind->ObjectExtLen);
      if (stem.empty()) continue;
      std::size_t p = colon + 1;
      while (p < line.size() && line[p] == '\t') p++;
      if (line.compare(p, stem.size() + kind->SourceExtLen,
                       stem + kind->SourceExt) == 0)
        return true;
    }
  }
  return false;
}

void CheckOutput(const std::string& out, std::uint16_t tab) {
  if (!out.empty() && out.back() != '\n') __builtin_trap();
  std::uint16_t column = static_cast<std::uint16_t>(
      static_cast<std::uint16_t>(tab + 13) / tab * tab);
  std::string indent(column / tab, '\t');
  bool continued = false;
  for (const std::string& line : Lines(out)) {
    if (continued) {
      if (line.compare(0, indent.size(), indent) != 0) __builtin_trap();
    } else if (!NamesItsSource(line)) {
      __builtin_trap();
    }
    bool marker = EndsWith(line, " \\");
    if (!marker && line.find('\\') != std::string::npos) __builtin_trap();
    continued = marker;
  }
  if (continued) __builtin_trap();
}

void CheckErrors(const std::string& err, int status) {
  if (!err.empty() && err.back() != '\n') __builtin_trap();
  std::vector<std::string> lines = Lines(err);
  const std::string warning = "incsift: Warning: can't open '";
  bool onlyWarnings = true;
  for (const std::string& line : lines)
    if (line.compare(0, warning.size(), warning) != 0) onlyWarnings = false;
  if ((status == 0) != onlyWarnings) __builtin_trap();
  if (status == 1 && lines.back().compare(0, warning.size(), warning) == 0)
    __builtin_trap();  // a failure is the last thing said
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3 || size > 8192) return 0;
  ResetProgramState();
  std::uint16_t tab = static_cast<std::uint16_t>(
      data[0] >= 240 ? 65520 + (data[0] - 240) : 1 + data[0] % 16);
  std::uint16_t width = data[1];
  if (data[2] < 24) fake::FailAllocation(1 + data[2]);

  // Segments split by 0xFF: the arguments, then one file each, its name
  // before the first 0xFE.
  std::vector<std::string> segments;
  std::size_t start = 3;
  for (std::size_t i = 3; i <= size; i++) {
    if (i == size || data[i] == 0xFF) {
      segments.push_back(
          std::string(reinterpret_cast<const char*>(data + start), i - start));
      start = i + 1;
    }
  }
  std::vector<std::string> args = {"incsift", "-t" + std::to_string(tab),
                                   "-l" + std::to_string(width)};
  bool shaped = false;  // an option may have changed the rules' shape
  for (const std::string& arg : Split(segments[0], '\xFE')) {
    std::string decoded;
    if (arg.size() >= 2 && arg[0] == OPTION_MARK) {
      const Option& option =
          OPTIONS[static_cast<std::uint8_t>(arg[1]) % OPTION_COUNT];
      shaped = shaped || option.shape;
      decoded = option.spelling +
                Decode(reinterpret_cast<const std::uint8_t*>(arg.data() + 2),
                       arg.size() - 2, true);
    } else {
      decoded =
          Decode(reinterpret_cast<const std::uint8_t*>(arg.data()), arg.size());
    }
    // A command-line argument is taken whole, line feeds and all, and a
    // source name with a line feed would write one into its rule: arguments
    // get none here.
    for (char& c : decoded)
      if (c == '\n') c = 'z';
    args.push_back(decoded);
  }
  for (std::size_t i = 1; i < segments.size(); i++) {
    std::size_t cut = segments[i].find('\xFE');
    std::string name = segments[i].substr(0, cut);
    std::string body =
        cut == std::string::npos ? "" : segments[i].substr(cut + 1);
    fake::AddFile(
        Decode(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())
            .c_str(),
        Decode(reinterpret_cast<const std::uint8_t*>(body.data()),
               body.size()));
  }
  if (args.size() > 40) return 0;

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  int status = ProgramEntry(static_cast<int>(args.size()), argv.data());

  if (status != 0 && status != 1) __builtin_trap();
  if (!shaped) CheckOutput(fake::Output(), tab);
  CheckErrors(fake::Errors(), status);
  if (fake::OpenNow() != 0 || fake::OutputFileOpen()) __builtin_trap();
  if (status == 0 && (FileSlot != nullptr || fake::LiveBlocks() != 0))
    __builtin_trap();
  FreeFileSlots();
  return 0;
}
