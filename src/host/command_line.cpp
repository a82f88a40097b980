/*
 * Turns one raw command line into an argument vector in two stages. BuildArgumentVector takes the
 * program's name off the front by its own quoting rule and hands the rest to SplitCommandLine,
 * which resolves blanks, quotes and backslashes. Each resulting argument then goes through
 * ExpandArgument, which lists a directory and filters it with MatchPattern. The quoted flag links
 * the stages: the quotes are gone from the text by then, so only the flag still keeps a quoted *
 * from expanding.
 */
#include "host/command_line.h"

#include <algorithm>
#include <cstring>

#include "host/platform.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool AtEnd(const char* p) { return *p == '\0' || *p == '\r'; }

// Folds only A to Z, whatever the locale; other bytes must match exactly.
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

std::vector<SplitArgument> SplitCommandLine(const char* line) {
  std::vector<SplitArgument> arguments;
  const char* p = line;
  for (;;) {
    while (IsBlank(*p)) p++;
    if (AtEnd(p)) return arguments;
    SplitArgument argument{"", false};
    bool inQuotes = false;
    // Inside quotes a blank is ordinary text, but the end of the line still closes the argument,
    // so an unclosed quote runs to there.
    while (!AtEnd(p) && (inQuotes || !IsBlank(*p))) {
      if (*p == '\\') {
        std::size_t slashes = 0;
        while (p[slashes] == '\\') slashes++;
        if (p[slashes] != '"') {
          argument.text.append(slashes, '\\');
          p += slashes;
          continue;
        }
        // Before a quote, backslashes count in pairs: three and a quote give one backslash and a
        // literal quote, while two give one backslash and leave p on a quote that the test below
        // toggles.
        argument.text.append(slashes / 2, '\\');
        p += slashes;
        if (slashes % 2 == 1) {
          argument.text += '"';  // escaped: neither begins nor ends a stretch
          p++;
          continue;
        }
      }
      if (*p == '"') {
        if (!inQuotes) argument.quoted = true;
        inQuotes = !inQuotes;
        p++;
        continue;
      }
      argument.text += *p++;
    }
    arguments.push_back(argument);
  }
}

bool MatchPattern(const char* pattern, const char* name) {
  std::size_t length = std::strlen(pattern);
  // For "*.*" and "readme" the tail is dropped and "*" is tried, which matches.
  if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 &&
      std::strchr(name, '.') == nullptr &&
      MatchPattern(std::string(pattern, length - 2).c_str(), name))
    return true;
  // Greedy matching with one point to come back to: the last star.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && Lower(*pattern) == Lower(*name))) {
      pattern++;
      name++;
    } else if (star != nullptr) {
      // Lets the last star take one more character and retries: "*ab" on "aab" fails at the second
      // a, then matches from there.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == '\0';
}

std::vector<std::string> ExpandArgument(const SplitArgument& argument) {
  const std::string& text = argument.text;
  std::size_t wildcard = text.find_first_of("*?");
  if (argument.quoted || wildcard == std::string::npos) return {text};
  std::size_t separator = text.find_last_of("\\/:", wildcard);
  std::string directory =
      separator == std::string::npos ? "" : text.substr(0, separator + 1);
  // A colon counts as a separator only at index 1, as in "c:*.h"; otherwise the argument stays as
  // typed.
  if (separator != std::string::npos && text[separator] == ':' &&
      separator != 1)
    return {text};
  std::string pattern = text.substr(directory.size());

  std::vector<std::string> names;
  int handle = PlatformOpenDirectory(directory.c_str());
  if (handle >= 0) {
    char name[512];
    int hidden = 0;
    while (PlatformReadDirectory(handle, name, sizeof name, &hidden)) {
      if (hidden || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        continue;
      if (MatchPattern(pattern.c_str(), name))
        names.push_back(directory + name);
    }
    PlatformCloseDirectory(handle);
  }
  // Also reached when the directory cannot be listed, so the result is never empty.
  if (names.empty()) return {text};
  // Plain byte order: std::string compares its characters as unsigned.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> BuildArgumentVector(const char* commandLine) {
  // The program's name is quoted the way the host quotes it: a double quote
  // runs to the next one, with no escapes; otherwise it ends at a blank.
  const char* p = commandLine;
  std::string program;
  if (*p == '"') {
    for (p++; *p && *p != '"'; p++) program += *p;
    if (*p == '"') p++;
  } else {
    for (; *p && !IsBlank(*p); p++) program += *p;
  }
  std::vector<std::string> vector = {program};
  for (const SplitArgument& argument : SplitCommandLine(p)) {
    std::vector<std::string> names = ExpandArgument(argument);
    // Sorting is per argument, so the arguments keep their typed order.
    vector.insert(vector.end(), names.begin(), names.end());
  }
  return vector;
}
