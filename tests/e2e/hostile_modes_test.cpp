// Hostile input with --dos-names and --long-lines on: a huge line, a name of
// 100,000 components, a directory of 100,000 entries, symbolic-link loops
// and directories that cannot be listed. Each run ends with its rule or its
// message.
#include <cstdlib>
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;
using e2e::File;

// On for each run here. With -l0 a rule stays on one line, so an expected rule can be built by
// joining strings, even around a name of 400,000 characters.
const std::vector<std::string> MODES = {"--dos-names", "--long-lines", "-l0"};

// The source goes last because an option is in force for the arguments after it. In front of the
// modes it would be read without them.
std::vector<std::string> WithModes(const std::string& source) {
  std::vector<std::string> args = MODES;
  args.push_back(source);
  return args;
}

// With times at 0 or below the result is empty. The length is the piece's times the count: ".\\"
// is two characters, so 100,000 of them make 200,000.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; i++) text += piece;
  return text;
}

// The start of a warning. A case appends the name as the rule shows it, then the closing quote and
// a newline.
const std::string NOT_OPENED = "incsift: Warning: can't open '";

// Under a memory checker each run is slow: a tenth of the size there.
bool Checked() { return std::getenv("INCSIFT_RUN_UNDER") != nullptr; }

// The comment takes exactly size characters: 2 to open it, size - 4 dashes and 2 to close it. The
// byte \x1a ends the reading, so gone.h gets neither a place in the rule nor a warning. The hex
// escape stops at the # behind it; a digit or a letter from a to f in that place would be read as
// part of the number.
TEST(HostileModes, AHundredMegabyteLine) {
  std::size_t size = Checked() ? 10000000 : 100000000;
  std::string source = "/*" + std::string(size - 4, '-') + "*/\r\n" +
                       "#include \"X.H\"\r\n\x1a#include \"gone.h\"\n";
  e2e::Result result = e2e::Run(e2e::Binary(), {{"a.c", source}, {"x.h", ""}},
                                WithModes("a.c"), e2e::CAPTURED);
  EXPECT_EQ(result.out, e2e::AsWritten("a.obj:\t\t\ta.c x.h\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// A directory of 100,000 entries, f00000.h to f99999.h (under a memory
// checker the first 10,000 and f99999.h).
std::vector<File> BigDirectory() {
  // f99999.h stands outside the loop because the case below includes it at both sizes. The full
  // loop ends at f99998.h, which makes 100,000 entries together.
  std::vector<File> files = {{"big/f99999.h", ""}};
  char name[32];
  for (int i = 0; i < (Checked() ? 10000 : 99999); i++) {
    std::snprintf(name, sizeof name, "big/f%05d.h", i);
    files.push_back({name, ""});
  }
  return files;
}

std::vector<Case> Cases() {
  // The path leads to x.h in principle, but it is far longer than a POSIX system accepts, so the
  // name is kept as written and warned about. The plain X.H after it must still be matched with
  // x.h.
  const std::string dots = Repeated(".\\", 100000);
  // The link a points to its own directory, so each component leads back to the start and x.h
  // would be reached if the length did not forbid it.
  const std::string loops = Repeated("A\\", 100000);
  // The directory sub exists but holds no sub of its own, so the match fails at the second
  // component and the x.h files do not count.
  const std::string missing = Repeated("SUB\\", 100000);
  std::vector<File> big = BigDirectory();
  // The loop's numbers have five digits, so F5.H matches nothing and stays as written with a
  // warning. f05000.h lies below 10,000 and thus exists at the smaller size too.
  big.push_back({"a.c",
                 "#include \"BIG\\F00000.H\"\n#include \"Big\\f99999.H\"\n"
                 "#include \"big/F5.H\"\n#include \"BIG\\F05000.h\"\n"});
  // In the link loops LOOP alone becomes loop, since the current directory lists that entry,
  // though opening it fails. In the last case through has mode 0111: through/x.h opens because its
  // exact name needs no listing, while THROUGH\X.H needs one to find its spelling and is kept as
  // written.
  return {
      {"a name of 100,000 components, its directory too long to list",
       {{"a.c", "#include \"" + dots + "X.H\"\n#include \"X.H\"\n"},
        {"x.h", ""}},
       WithModes("a.c"),
       "a.obj:\t\t\ta.c " + dots + "X.H x.h\n",
       NOT_OPENED + dots + "X.H'\n",
       0,
       e2e::CAPTURED,
       true},
      {"a name of 100,000 components through a link to its directory",
       {{"a.c", "#include \"" + loops + "X.H\"\n"},
        {"a", ".", e2e::SYMLINK},
        {"x.h", ""}},
       WithModes("a.c"),
       "a.obj:\t\t\ta.c " + loops + "X.H\n",
       NOT_OPENED + loops + "X.H'\n",
       0,
       e2e::CAPTURED,
       true},
      {"a name of 100,000 components that match nothing",
       {{"a.c", "#include \"" + missing + "X.H\"\n"},
        {"sub/x.h", ""},
        {"x.h", ""}},
       WithModes("a.c"),
       "a.obj:\t\t\ta.c " + missing + "X.H\n",
       NOT_OPENED + missing + "X.H'\n",
       0,
       e2e::CAPTURED,
       true},
      {"a directory of 100,000 entries", big, WithModes("a.c"),
       "a.obj:\t\t\ta.c big/f00000.h big/f99999.h big/F5.H big/f05000.h\n",
       NOT_OPENED + "big/F5.H'\n", 0, e2e::CAPTURED, true},
      {"symbolic-link loops",
       {{"a.c",
         "#include \"LOOP\\X.H\"\n#include \"A\\B\\X.H\"\n#include \"LOOP\"\n"},
        {"loop", "loop", e2e::SYMLINK},
        {"a", "b", e2e::SYMLINK},
        {"b", "a", e2e::SYMLINK}},
       WithModes("a.c"),
       "a.obj:\t\t\ta.c LOOP\\X.H A\\B\\X.H loop\n",
       NOT_OPENED + "LOOP\\X.H'\n" + NOT_OPENED + "A\\B\\X.H'\n" + NOT_OPENED +
           "loop'\n",
       0,
       e2e::CAPTURED,
       true},
      {"directories that cannot be listed on the way",
       {{"a.c",
         "#include \"LOCKED\\X.H\"\n#include \"locked/x.h\"\n"
         "#include \"through/x.h\"\n#include \"THROUGH\\X.H\"\n"},
        {"locked", "", e2e::DIRECTORY, 0, 0},  // no permission at all
        {"locked/x.h", ""},
        {"through", "", e2e::DIRECTORY, 0, 0111},  // searched, not listed
        {"through/x.h", ""}},
       WithModes("a.c"),
       "a.obj:\t\t\ta.c LOCKED\\X.H locked/x.h through/x.h THROUGH\\X.H\n",
       NOT_OPENED + "LOCKED\\X.H'\n" + NOT_OPENED + "locked/x.h'\n" +
           NOT_OPENED + "THROUGH\\X.H'\n",
       0,
       e2e::CAPTURED,
       true,
       true},
  };
}

E2E_TABLE(HostileModes, Cases());

}  // namespace
