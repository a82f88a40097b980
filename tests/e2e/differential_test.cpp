// The program against a build of it that reads every file afresh wherever
// it is met, on many generated trees: cycles, missing files, names that
// differ in case only, both matchers, options and response files, and
// failures part-way through; and once more with --dos-names and
// --long-lines switched on part-way, names in other cases and with
// backslashes, and lines that only one of the line rules reads whole; and
// with search directories added part-way, headers in them and beside the
// sources. Response files name options and sources, and another response
// file. Then the program on one thread against the program on several, on
// the same trees with named pipes among the headers, each tree run on 2, 3,
// 4, 8 and 64 threads. Output, messages and status must be the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner.h"

namespace {

struct Random {
  std::uint64_t state;
  std::uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  bool OneIn(std::uint32_t n) { return Below(n) == 0; }
};

const char* const HEADERS[] = {"a.h",         "A.H",   "b.h",     "c.h",
                               "d.h",         "e.h",   "sub/f.h", "g.inc",
                               "h.inc",       "x.asm", "main.c",  "gone.h",
                               "nothere.inc", "dir.h", ""};
const char* const SOURCES[] = {"main.c", "x.asm", "two.cpp",
                               "app.rc", "BIG.C", "s.S"};

std::string IncludeLine(Random& r, const std::string& name) {
  switch (r.Below(4)) {
    case 0:
      return "#include \"" + name + "\"";
    case 1:
      return " \t#include\t\"" + name + "\" /* note */";
    case 2:
      return "include " + name + " ; note";
    default:
      return "\tINCLUDE " + name;
  }
}

// Spellings of the headers above as a DOS source might write them.
const char* const DOS_SPELLINGS[] = {
    "B.H",   "Sub\\F.H", "SUB/f.h", "c.H",   ".\\d.h", "sub\\..\\e.h",
    "G.INC", "DIR.H",    "Gone.h",  "sub\\", "X.ASM"};

std::string Header(Random& r, bool modes) {
  if (modes && r.OneIn(3))
    return DOS_SPELLINGS[r.Below(sizeof DOS_SPELLINGS / sizeof *DOS_SPELLINGS)];
  return HEADERS[r.Below(sizeof HEADERS / sizeof *HEADERS)];
}

std::string Body(Random& r, bool modes = false) {
  std::string body;
  int lines = static_cast<int>(r.Below(8));
  for (int i = 0; i < lines; i++) {
    const char* end = r.OneIn(2) ? "\r\n" : "\n";
    if (r.OneIn(4)) {
      body += "int x;";
    } else if (modes && r.OneIn(4)) {
      // One line under --long-lines, cut at its CR; without the option the
      // read ends at the 255th character and the second directive is a line
      // of its own.
      std::string first = IncludeLine(r, Header(r, modes));
      body += first + "\r" + std::string(254 - first.size(), 'z') +
              IncludeLine(r, Header(r, modes));
    } else {
      body += IncludeLine(r, Header(r, modes));
    }
    body += end;
  }
  if (r.OneIn(modes ? 20 : 25))
    body += std::string(260, 'z') + "\n";  // too long
  if (r.OneIn(10)) body += "\x1a#include \"e.h\"\n";
  return body;
}

// With `search`, a header may stand in one of two search directories as
// well as, or in place of, beside the sources. With `pipes`, some headers
// beside the sources are named pipes that nobody writes.
std::vector<e2e::File> Tree(Random& r, std::vector<std::string>* args,
                            bool modes = false, bool search = false,
                            bool pipes = false) {
  std::vector<e2e::File> files;
  for (const char* name : HEADERS) {
    std::string n = name;
    if (n.empty() || n == "nothere.inc" || n == "main.c" || n == "x.asm")
      continue;
    if (search) {
      for (const char* dir : {"inc1/", "inc2/"})
        if (r.OneIn(3)) files.push_back({dir + n, Body(r, modes)});
    }
    if (n == "gone.h") continue;
    if (n == "dir.h") {
      files.push_back({n, "", e2e::DIRECTORY});
      continue;
    }
    if (pipes && r.OneIn(5)) {
      files.push_back({n, "", e2e::FIFO});
      continue;
    }
    if (!r.OneIn(search ? 2 : 6)) files.push_back({n, Body(r, modes)});
  }
  for (const char* name : SOURCES)
    if (!r.OneIn(8)) files.push_back({name, Body(r, modes)});

  std::string response, inner;
  int count = (search ? 4 : 1) + static_cast<int>(r.Below(8));
  for (int i = 0; i < count; i++) {
    std::string arg;
    switch (r.Below(search ? 11 : modes ? 9 : 6)) {
      case 9:
        arg = "--include-dir=inc1";
        break;
      case 10:
        arg = r.OneIn(2) ? "--include-dir=INC2\\" : "--include-dir=;inc2;inc1";
        break;
      case 6:
        arg = "--dos-names";
        break;
      case 7:
        arg = "--long-lines";
        break;
      case 8:
        arg = r.OneIn(2) ? "MAIN.C" : "Sub\\..\\Two.cpp";
        break;
      case 0:
        arg = "-t" + std::to_string(1 + r.Below(12));
        break;
      case 1:
        arg = "-l" + std::to_string(r.Below(90));
        break;
      case 2:
        arg = "@more.rsp";
        break;
      default:
        arg = SOURCES[r.Below(sizeof SOURCES / sizeof *SOURCES)];
    }
    if (r.OneIn(2)) {
      args->push_back(arg);
    } else if (arg == "@more.rsp") {
    } else if (r.OneIn(3)) {
      // A response file named in the other, its options in force for the
      // arguments after it there too.
      if (inner.empty()) response += "@inner.rsp\n";
      inner += arg + "\n";
    } else {
      response += arg + "\n";
    }
  }
  files.push_back({"more.rsp", response});
  files.push_back({"inner.rsp", inner});
  return files;
}

void CompareOnTrees(bool modes, bool search = false) {
  SKIP_UNLESS_POSIX();  // the build that reads afresh is a POSIX one
  // Under a memory checker every run is slow: fewer trees there.
  std::uint64_t trees = std::getenv("INCSIFT_RUN_UNDER") != nullptr ? 20 : 300;
  int differing = 0;
  for (std::uint64_t seed = 1; seed <= trees && differing < 3; seed++) {
    Random r{seed};
    std::vector<std::string> args;
    std::vector<e2e::File> files = Tree(r, &args, modes, search);
    e2e::Result fast = e2e::Run(e2e::Binary(), files, args, e2e::CAPTURED);
    e2e::Result fresh =
        e2e::Run(INCSIFT_FRESH_BINARY, files, args, e2e::CAPTURED);
    bool same = fast.out == fresh.out && fast.err == fresh.err &&
                fast.status == fresh.status;
    EXPECT_TRUE(same) << "seed " << seed << "\n--- cached:\n"
                      << e2e::Visible(fast.out) << e2e::Visible(fast.err)
                      << fast.status << "\n--- fresh:\n"
                      << e2e::Visible(fresh.out) << e2e::Visible(fresh.err)
                      << fresh.status;
    if (!same) differing++;
  }
}

TEST(Differential, CachedAndFreshReadingsAgree) { CompareOnTrees(false); }

TEST(Differential, CachedAndFreshReadingsAgreeWithTheModes) {
  CompareOnTrees(true);
}

TEST(Differential, CachedAndFreshReadingsAgreeAsTheSearchListGrows) {
  CompareOnTrees(true, true);
}

// One thread against 2, 3, 4, 8 and 64 (readers ahead, and workers that
// put together the rules of sources whose closures are kept), with the
// modes and search directories on some: whatever the threads' timing, the
// same bytes. On every other tree the walk first comes to sources that
// include one wide header, so that the readers are well ahead of it by the
// time it comes to the tree's own, and the rules of those sources are the
// workers'.
TEST(Differential, OneThreadAndThreadsReadingAheadAgree) {
  SKIP_UNLESS_POSIX();  // the Windows build reads on one thread
  std::uint64_t trees = std::getenv("INCSIFT_RUN_UNDER") != nullptr ? 10 : 150;
  int differing = 0;
  for (std::uint64_t seed = 1; seed <= trees && differing < 3; seed++) {
    Random r{seed};
    std::vector<std::string> args;
    std::vector<e2e::File> files =
        Tree(r, &args, seed % 2 == 0, seed % 3 == 0, true);
    if (seed % 2 == 1) {
      // Their closure wide enough for their rules to be the workers'.
      std::string wide;
      for (int i = 0; i < 300; i++) {
        files.push_back({"w" + std::to_string(i) + ".h", ""});
        wide += "#include \"w" + std::to_string(i) + ".h\"\n";
      }
      files.push_back({"wide.h", wide});
      std::vector<std::string> first;
      for (int i = 0; i < 300; i++) {
        first.push_back("first" + std::to_string(i) + ".c");
        files.push_back({first.back(), "#include \"wide.h\"\n"});
      }
      args.insert(args.begin(), first.begin(), first.end());
    }
    std::vector<std::string> alone = {"--jobs=1"};
    alone.insert(alone.end(), args.begin(), args.end());
    e2e::Result one = e2e::Run(e2e::Binary(), files, alone, e2e::CAPTURED);
    // Many threads, and few, where the walk reads some names ahead itself.
    for (const char* jobs :
         {"--jobs=2", "--jobs=3", "--jobs=4", "--jobs=8", "--jobs=64"}) {
      // 64 threads start slowly: on every fifth tree.
      if (std::string(jobs) == "--jobs=64" && seed % 5 != 0) continue;
      std::vector<std::string> together = {jobs};
      together.insert(together.end(), args.begin(), args.end());
      e2e::Result many =
          e2e::Run(e2e::Binary(), files, together, e2e::CAPTURED);
      bool same = one.out == many.out && one.err == many.err &&
                  one.status == many.status;
      EXPECT_TRUE(same) << "seed " << seed << "\n--- one thread:\n"
                        << e2e::Visible(one.out) << e2e::Visible(one.err)
                        << one.status << "\n--- " << jobs << ":\n"
                        << e2e::Visible(many.out) << e2e::Visible(many.err)
                        << many.status;
      if (!same) {
        differing++;
        break;
      }
    }
  }
}

}  // namespace
