/*
 * Checks how an include name is searched for through a list of directories: first as written, then
 * under each directory in the order added, and given back as written when nothing is found. Each
 * test describes a disk to the fake host, adds directories from a semicolon-separated string, then
 * compares the paths found. Files and directory entries are added separately, so a test can make a
 * listing disagree with what the host opens. The directories and the listings are program-wide
 * state that has to be released between rounds.
 */
#include "names/include_dirs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "fake_platform.h"
#include "names/listings.h"
#include "program_state.h"

namespace {

class IncludeDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseIncludeDirs();
    ResetProgramState();
  }
  void TearDown() override {
    ReleaseIncludeDirs();
    ResetProgramState();
  }

  // The name FindInclude gives for `written`; it must succeed.
  static std::string Find(const std::string& written) {
    // The path is copied before the name is released, and a null one becomes text, since a
    // std::string cannot be built from null.
    FoundName name;
    EXPECT_EQ(FindInclude(written.c_str(), &name), 1) << written;
    std::string path = name.path != nullptr ? name.path : "(null)";
    ReleaseFoundName(&name);
    return path;
  }
};

// Empty items between semicolons add no directory, so inc/x.h stays unfound and the search costs
// no open, listing or allocation.
TEST_F(IncludeDirsTest, NothingIsTriedWithoutADirectory) {
  fake::AddFile("inc/x.h", "");
  ASSERT_EQ(AddIncludeDirs(";;"), 1);
  EXPECT_EQ(IncludeDirCount, 0u);
  EXPECT_EQ(Find("x.h"), "x.h");
  EXPECT_TRUE(fake::Opens().empty());
  EXPECT_TRUE(fake::DirectoryOpens().empty());
  EXPECT_EQ(fake::AllocationCount(), 0);
}

// The second call appends to the first, and a\b given again is counted again: 1 + 2 = 3. y.h is in
// both a/b and c, and the earlier directory wins.
TEST_F(IncludeDirsTest, EachDirectoryInTurnAfterTheNameAsWritten) {
  fake::AddFile("x.h", "");
  fake::AddFile("a/b/y.h", "");
  fake::AddFile("c/y.h", "");
  fake::AddFile("c/z.h", "");
  ASSERT_EQ(AddIncludeDirs("a\\b\\;"), 1);
  ASSERT_EQ(AddIncludeDirs(";c;;a\\b"), 1);
  EXPECT_EQ(IncludeDirCount, 3u);
  EXPECT_EQ(Find("x.h"), "x.h");
  EXPECT_EQ(Find("y.h"), "a/b/y.h");
  EXPECT_EQ(Find("z.h"), "c/z.h");
  EXPECT_EQ(Find("gone.h"), "gone.h");
  EXPECT_EQ(Find(""), "");
  ReleaseListings();
  EXPECT_EQ(fake::LiveBlocks(), 3);  // the list itself
}

TEST_F(IncludeDirsTest, ADirectoryIsListedOnceToPassOverWhatItCannotHold) {
  // The host finds names in either case, as some file systems do: each
  // listing is checked with letters folded, and only rules a name out.
  fake::AddFile("a/x.h", "");  // but a's listing does not hold it
  fake::AddDirectoryEntry("a/", "other.h");
  fake::AddFile("b/x.h", "");
  fake::AddDirectoryEntry("b/", "X.H");
  fake::AddFile("b/sub/y.h", "");
  fake::AddDirectoryEntry("b/", "Sub");
  fake::AddFile("c/z.h", "");  // c cannot be listed
  fake::AddFile("c/./z.h", "");
  fake::AddDirectoryEntry("", "top.h");
  fake::AddFile("top.h", "");
  fake::AddFile("a/top.h", "");
  ASSERT_EQ(AddIncludeDirs("a;b;c"), 1);
  // The second round has to be answered from the listings already held, including the failed one
  // of c, so each directory is still opened just once.
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(Find("x.h"), "b/x.h");
    EXPECT_EQ(Find("sub/y.h"), "b/sub/y.h");
    EXPECT_EQ(Find("z.h"), "c/z.h");
    EXPECT_EQ(Find("top.h"), "top.h");
    EXPECT_EQ(Find("./z.h"), "c/./z.h");  // dots are not ruled out
  }
  EXPECT_EQ(fake::DirectoryOpens(),
            (std::vector<std::string>{"", "a/", "b/", "c/"}));
}

TEST_F(IncludeDirsTest, AListingTakesAFileOnlyUnderItsOwnSpelling) {
  fake::SetListingsKnowFiles(true);
  fake::AddFile("a/Y.H", "");  // and no a/y.h: names differ in case here
  fake::AddDirectoryEntry("a/", "Y.H");
  fake::AddFile("a/sub", "");
  fake::AddDirectoryEntry("a/", "sub");  // a file, where a directory is asked
  fake::AddFile("b/y.h", "");
  fake::AddDirectoryEntry("b/", "y.h");
  fake::AddDirectoryEntry("b/", "Y.H");
  fake::AddDirectoryEntry("b/", "sub");
  fake::AddFile("b/sub/x.h", "");
  fake::AddFile("b/Z.H", "");
  fake::AddDirectoryEntry("b/", "z.h");  // listed, but the host says no file
  ASSERT_EQ(AddIncludeDirs("a;b"), 1);
  EXPECT_EQ(Find("y.h"), "b/y.h");
  EXPECT_EQ(Find("Y.H"), "a/Y.H");
  EXPECT_EQ(Find("sub/x.h"), "b/sub/x.h");
  EXPECT_EQ(Find("z.h"), "z.h");
}

TEST_F(IncludeDirsTest, ADirectoryOfTheNameIsPassedOver) {
  fake::AddFile("a/x.h", "");
  fake::AddOpenableDirectory("a/x.h");
  fake::AddFile("b/x.h", "");
  ASSERT_EQ(AddIncludeDirs("a;b"), 1);
  EXPECT_EQ(Find("x.h"), "b/x.h");
}

// The same names exist below inc, so a search that wrongly joined them to the directory would find
// them and change the result.
TEST_F(IncludeDirsTest, NamesFromTheRootOrADriveAreNotSearched) {
  for (const char* name : {"/x.h", "\\x.h", "C:x.h", "z:\\x.h", "x.h"})
    fake::AddFile(std::string("inc/") + name, "");
  fake::AddFile("inc//x.h", "");
  ASSERT_EQ(AddIncludeDirs("inc"), 1);
  for (const char* name : {"/x.h", "\\x.h", "C:x.h", "z:\\x.h"})
    EXPECT_EQ(Find(name), name);
  EXPECT_EQ(Find("1:x.h"), "1:x.h");  // a digit is no drive: searched
  EXPECT_TRUE(fake::Opens().empty());
}

TEST_F(IncludeDirsTest, WhereBackslashesSeparateTheNameIsWrittenWithSlashes) {
  fake::SetFindsDosNames(true);
  fake::AddFile("inc/sys/x.h", "");
  ASSERT_EQ(AddIncludeDirs("inc"), 1);
  EXPECT_EQ(Find("sys\\x.h"), "inc/sys/x.h");
}

TEST_F(IncludeDirsTest, WithDosNamesEachTryIsLookedUp) {
  SetDosNames(1);
  fake::AddFile("inc/sys/x.h", "");
  fake::AddDirectoryEntry("", "inc");
  fake::AddDirectoryEntry("inc/", "sys");
  fake::AddDirectoryEntry("inc/sys/", "x.h");
  ASSERT_EQ(AddIncludeDirs("INC"), 1);
  EXPECT_EQ(Find("SYS\\X.H"), "inc/sys/x.h");
  EXPECT_EQ(Find("sys/x.h"), "inc/sys/x.h");
  // A name that is not found comes back in its own spelling, although inc and sys were matched on
  // the way.
  EXPECT_EQ(Find("SYS\\Y.H"), "SYS\\Y.H");
}

TEST_F(IncludeDirsTest, OutOfMemoryIsReportedAndNothingLeaks) {
  int failures = 0;
  // Each round fails one allocation later than the last, until a round finishes without reaching
  // its failure and must then succeed.
  for (int nth = 1;; nth++) {
    ReleaseIncludeDirs();
    ReleaseListings();
    fake::Reset();
    SetDosNames(1);
    fake::AddFile("b/x.h", "");
    fake::AddDirectoryEntry("", "b");
    fake::AddDirectoryEntry("b/", "x.h");
    fake::FailAllocation(nth);
    int added = AddIncludeDirs("a;b");
    FoundName name;
    // The name is filled in only if the directories were added, so the checks and the release
    // below depend on added too.
    int found = added ? FindInclude("X.H", &name) : 0;
    bool failed = fake::AllocationCount() >= nth;
    if (failed) {
      EXPECT_EQ(fake::Errors(), "Out of memory\n") << nth;
      if (added) {
        EXPECT_EQ(found, 0) << nth;
        EXPECT_EQ(name.path, nullptr);
      } else {
        EXPECT_EQ(IncludeDirCount, 0u);
      }
      failures++;
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_STREQ(name.path, "b/x.h");
    }
    if (added) ReleaseFoundName(&name);
    ReleaseIncludeDirs();
    ReleaseListings();
    EXPECT_EQ(fake::LiveBlocks(), 0) << nth;
    if (!failed) break;
  }
  // At least four rounds must have failed, or the loop would have proved little.
  EXPECT_GT(failures, 3);
}

}  // namespace
