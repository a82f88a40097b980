#include "names/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/settings.h"
#include "fake_platform.h"
#include "names/listings.h"
#include "walk/file_scans.h"
#include "walk/file_slots.h"

namespace {

class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseListings();
    fake::Reset();
    ResetSettings();
    SetDosNames(1);
  }
  void TearDown() override {
    ReleaseListings();
    ResetSettings();
  }

  // Adds the file `path` and lists each of its components in the directory
  // before it, as the host would.
  static void AddPath(const std::string& path) {
    fake::AddFile(path, "");
    std::size_t start = path[0] == '/' ? 1 : 0;
    for (;;) {
      std::size_t slash = path.find('/', start);
      std::string directory = start == 0 ? "" : path.substr(0, start);
      std::string name = path.substr(start, slash - start);
      fake::AddDirectoryEntry(directory, name);
      if (slash == std::string::npos) return;
      start = slash + 1;
    }
  }

  // The name FindName gives for `written`; it must succeed.
  static std::string Find(const std::string& written) {
    FoundName name;
    EXPECT_EQ(FindName(written.c_str(), &name), 1) << written;
    std::string path = name.path != nullptr ? name.path : "(null)";
    ReleaseFoundName(&name);
    return path;
  }
};

TEST_F(DosNamesTest, FindsNamesInEitherCaseWithEitherSeparator) {
  AddPath("inc/sub/x.h");
  AddPath("top.h");
  AddPath("Mixed.H");
  AddPath("/usr/include/root.h");
  fake::AddDirectoryEntry("./", "inc");  // each directory as its path names it
  fake::AddDirectoryEntry("./inc/../", "top.h");
  fake::AddDirectoryEntry("", "\xc3\xa4.h");
  struct {
    const char* written;
    const char* found;
  } cases[] = {
      {"INC\\SUB\\X.H", "inc/sub/x.h"},
      {"inc/Sub\\x.h", "inc/sub/x.h"},
      {"INC\\\\SUB//X.H", "inc/sub/x.h"},  // runs of separators are one
      {"mixed.h", "Mixed.H"},
      {"\\USR\\INCLUDE\\ROOT.H", "/usr/include/root.h"},
      {".\\INC\\..\\TOP.H", "./inc/../top.h"},  // . and .. as written
      {"top.h", "top.h"},                       // opens as written
      {"INC\\NONE.H", "INC\\NONE.H"},           // nothing matches
      {"NONE\\X.H", "NONE\\X.H"},
      {"TOP.H\\X.H", "TOP.H\\X.H"},  // a file is no directory
      {"TOP.H\\..", "TOP.H\\.."},    // nor are its dots
      {"TOP.H\\.", "TOP.H\\."},
      {"TOP.H\\..\\TOP.H", "TOP.H\\..\\TOP.H"},
      {"INC\\SUB\\X.H\\..\\X.H", "INC\\SUB\\X.H\\..\\X.H"},
      {"INC\\SUB\\..", "inc/sub/.."},  // a directory's are
      {"INC\\", "INC\\"},              // a directory is no file
      {"INC", "inc"},                  // but is found as one
      {"\xc3\xa4.H", "\xc3\xa4.h"},    // letters beyond ASCII only as they are
      {"\xc3\x84.h", "\xc3\x84.h"},
      {"\\", "\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.written), c.found) << c.written;
}

TEST_F(DosNamesTest, SingleByteLettersBeyondAsciiMatchOnlyAsTheyAre) {
  // Latin-1 capitals and small letters differ by 0x20 as ASCII's do, and
  // by 0x80 from an ASCII letter: neither is a case of the other.
  AddPath("\xc9T\xc9.H");  // ETE with acute accents, in capitals
  AddPath("caf\xe9.h");    // cafe with a small e acute
  AddPath("\xc0/\xe0.h");  // a directory A grave, a file a grave
  AddPath("\xc9x.h");      // E acute: I is 0x49, 0xc9 less 0x80
  struct {
    const char* written;
    const char* found;
  } cases[] = {
      {"\xc9t\xc9.h", "\xc9T\xc9.H"},
      {"\xe9T\xe9.H", "\xe9T\xe9.H"},
      {"\xe9t\xc9.h", "\xe9t\xc9.h"},
      {"CAF\xe9.H", "caf\xe9.h"},
      {"CAF\xc9.H", "CAF\xc9.H"},
      {"\xc0\\\xe0.H", "\xc0/\xe0.h"},
      {"\xe0\\\xe0.H", "\xe0\\\xe0.H"},
      {"\xc0\\\xc0.H", "\xc0\\\xc0.H"},
      {"IX.H", "IX.H"},
      {"ix.h", "ix.h"},
      {"\xc9X.H", "\xc9x.h"},
      {"\xe9X.H", "\xe9X.H"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.written), c.found) << c.written;
}

TEST_F(DosNamesTest, ALongNameIsCutAsDosCutsIt) {
  AddPath("_RT_BUIL.H");
  AddPath("LONGDIRE/RT_SPBAL.H");
  AddPath("ab.cde");
  AddPath("abcdefghi.h");
  AddPath("noext");
  AddPath(".hid");
  struct {
    const char* written;
    const char* found;
  } cases[] = {
      {"_rt_build.h", "_RT_BUIL.H"},
      {"longdirectory\\rt_spball.h", "LONGDIRE/RT_SPBAL.H"},
      {"LongDirectory.x\\RT_SPBAL.H", "LongDirectory.x\\RT_SPBAL.H"},
      {"AB.CDEFG", "ab.cde"},            // an extension cut to three
      {"ABCDEFGHI.H", "abcdefghi.h"},    // as listed: no cut needed
      {"ABCDEFGHIJ.H", "ABCDEFGHIJ.H"},  // cut to ABCDEFGH.H, not there
      {"NOEXTENSION", "NOEXTENSION"},    // cut to NOEXTENS
      {"noext", "noext"},
      {".HIDDEN", ".hid"},  // nothing before the dot, three after it
      {"_rt_build.hpp", "_rt_build.hpp"},  // cut to _rt_buil.hpp
      {"_rt_build.h\\x.h", "_rt_build.h\\x.h"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.written), c.found) << c.written;
}

TEST_F(DosNamesTest, AnEntryMatchesOnlyANameOfItsLength) {
  // "a.hcur6ac93" folds to the same 32-bit FNV-1a hash as "a.h", so only
  // the comparison of the texts keeps the longer entry from matching the
  // shorter name. (A new hash needs a new pair of this kind.)
  AddPath("A.HCUR6AC93");
  EXPECT_EQ(Find("a.h"), "a.h");
  EXPECT_EQ(Find("a.hcur6ac93"), "A.HCUR6AC93");
}

TEST_F(DosNamesTest, ListsEachDirectoryOnceARun) {
  AddPath("inc/a.h");
  AddPath("inc/b.h");
  AddPath("src/deep/c.h");
  fake::AddDirectoryEntry("", "locked");  // cannot be listed
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(Find("INC\\A.H"), "inc/a.h");
    EXPECT_EQ(Find("Inc\\b.H"), "inc/b.h");
    EXPECT_EQ(Find("inc\\MISSING.H"), "inc\\MISSING.H");
    EXPECT_EQ(Find("SRC\\DEEP\\C.H"), "src/deep/c.h");
    EXPECT_EQ(Find("LOCKED\\X.H"), "LOCKED\\X.H");
    EXPECT_EQ(Find("locked\\Y.H"), "locked\\Y.H");
  }
  EXPECT_EQ(
      fake::DirectoryOpens(),
      (std::vector<std::string>{"", "inc/", "src/", "src/deep/", "locked/"}));
}

TEST_F(DosNamesTest, OfSeveralVariantsTheFirstInByteOrder) {
  // Whatever order the host lists them in; none is written as looked for.
  std::vector<std::string> variants = {"x.h", "X.H", "X.h", "x.H", "y.h"};
  std::sort(variants.begin(), variants.end());
  do {
    ReleaseListings();
    fake::Reset();
    for (const std::string& name : variants) fake::AddDirectoryEntry("", name);
    EXPECT_EQ(Find("x.h"), "X.H");
    EXPECT_EQ(Find("Y.H"), "y.h");
  } while (std::next_permutation(variants.begin(), variants.end()));
}

TEST_F(DosNamesTest, HiddenEntriesMatchDotsNever) {
  fake::AddDirectoryEntry("", ".", true);
  fake::AddDirectoryEntry("", "..", true);
  fake::AddDirectoryEntry("", ".Hidden.h", true);
  EXPECT_EQ(Find(".HIDDEN.H"), ".Hidden.h");
  EXPECT_EQ(Find("...\\X.H"), "...\\X.H");
}

TEST_F(DosNamesTest, NothingIsTriedWithoutTheOption) {
  AddPath("inc/x.h");
  SetDosNames(0);
  EXPECT_EQ(Find("INC\\X.H"), "INC\\X.H");
  EXPECT_TRUE(fake::Opens().empty());
  EXPECT_TRUE(fake::DirectoryOpens().empty());
  EXPECT_EQ(fake::AllocationCount(), 0);
}

TEST_F(DosNamesTest, ANameThatOpensAsWrittenListsNothing) {
  AddPath("inc/x.h");
  EXPECT_EQ(Find("inc/x.h"), "inc/x.h");
  EXPECT_TRUE(fake::DirectoryOpens().empty());
  EXPECT_EQ(fake::AllocationCount(), 0);
}

TEST_F(DosNamesTest, OutOfMemoryIsReportedAndNothingLeaks) {
  // Every allocation the look-up makes fails once, in turn.
  int failures = 0;
  for (int nth = 1;; nth++) {
    ReleaseListings();
    fake::Reset();
    for (int i = 0; i < 40; i++)
      AddPath("inc/sub/h" + std::to_string(i) + ".h");
    AddPath("inc/sub/x.h");
    fake::FailAllocation(nth);
    FoundName name;
    int found = FindName("INC\\SUB\\X.H", &name);
    bool failed = fake::AllocationCount() >= nth;
    if (failed) {
      EXPECT_EQ(found, 0) << nth;
      EXPECT_EQ(name.path, nullptr);
      EXPECT_EQ(fake::Errors(), "Out of memory\n") << nth;
      failures++;
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_STREQ(name.path, "inc/sub/x.h");
    }
    ReleaseFoundName(&name);
    ReleaseListings();
    EXPECT_EQ(fake::LiveBlocks(), 0) << nth;
    if (!failed) break;
  }
  EXPECT_GT(failures, 5);
}

TEST_F(DosNamesTest, TwoSpellingsOfOneFileAreListedOnce) {
  FreeFileSlots();
  ReleaseFileScans();
  ASSERT_EQ(InitFileSlots(), 1);
  AddPath("inc/x.h");
  fake::AddFile("a.c",
                "#include \"INC\\X.H\"\n#include \"inc/x.h\"\n"
                "#include \"Inc/X.h\"\n#include \"GONE.H\"\n");
  EXPECT_EQ(ScanSourceFile("a.c", MATCH_C), 1);
  ASSERT_EQ(SlotCount, 2);
  EXPECT_STREQ(FileSlot[0], "inc/x.h");
  EXPECT_STREQ(FileSlot[1], "GONE.H");
  FreeFileSlots();
  ReleaseFileScans();
}

}  // namespace
