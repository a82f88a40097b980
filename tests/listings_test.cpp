#include "names/listings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "fake_platform.h"
#include "names/dos_names.h"
#include "names/include_dirs.h"
#include "program_state.h"

namespace {

class ListingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }

  // Every entry of the listing of `path` that matches `name` in either
  // case, with its file mark.
  static std::set<std::pair<std::string, int>> Matches(
      const char* path, const std::string& name) {
    std::uint32_t listing;
    EXPECT_EQ(ListDirectory(path, &listing), LISTING_MADE) << path;
    std::set<std::pair<std::string, int>> found;
    ListingSearch search =
        BeginListingSearch(listing, name.c_str(), name.size());
    int file;
    for (const char* entry; (entry = NextListed(&search, &file)) != nullptr;)
      found.insert({entry, file});
    return found;
  }
};

TEST_F(ListingsTest, EveryVariantOfANameInItsOwnDirectoryOnly) {
  fake::SetListingsKnowFiles(true);
  for (const char* name : {"x.h", "X.H", "x.hh", "sub", ".", ".."})
    fake::AddDirectoryEntry("", name);
  fake::AddFile("x.h", "");
  fake::AddFile("X.H", "");
  fake::AddDirectoryEntry("sub/", "X.h");
  using Found = std::set<std::pair<std::string, int>>;
  EXPECT_EQ(Matches("", "x.H"), (Found{{"X.H", 1}, {"x.h", 1}}));
  EXPECT_EQ(Matches("", "SUB"), (Found{{"sub", 0}}));
  EXPECT_EQ(Matches("sub/", "x.h"), (Found{{"X.h", 0}}));
  EXPECT_EQ(Matches("", "x"), Found{});
  EXPECT_EQ(Matches("", "."), Found{});  // the dots are no entries
  EXPECT_EQ(Matches("", ".."), Found{});
}

TEST_F(ListingsTest, OneListingAPathForBothFinders) {
  // The search directories rule out in "inc/" what --dos-names then looks
  // up there: the directory is listed once for the two.
  fake::AddDirectoryEntry("", "inc");
  fake::AddDirectoryEntry("inc/", "x.h");
  fake::AddFile("inc/x.h", "");
  fake::AddDirectoryEntry("inc/sub/", "y.h");  // never reached
  ASSERT_EQ(AddIncludeDirs("inc"), 1);
  FoundName name;
  ASSERT_EQ(FindInclude("x.h", &name), 1);
  EXPECT_STREQ(name.path, "inc/x.h");
  ReleaseFoundName(&name);
  SetDosNames(1);
  ASSERT_EQ(FindName("INC\\X.H", &name), 1);
  EXPECT_STREQ(name.path, "inc/x.h");
  ReleaseFoundName(&name);
  EXPECT_EQ(fake::DirectoryOpens(), (std::vector<std::string>{"", "inc/"}));
  std::uint32_t refused, again;
  EXPECT_EQ(ListDirectory("gone/", &refused), LISTING_REFUSED);
  EXPECT_EQ(ListDirectory("gone/", &again), LISTING_REFUSED);
  EXPECT_EQ(again, refused);
  EXPECT_EQ(fake::DirectoryOpens().size(), 3u);
}

TEST_F(ListingsTest, AListingIsWholeOrNotMade) {
  // Each allocation fails in turn: the listing is not made, and the next
  // try makes it whole.
  int failures = 0;
  for (int nth = 1;; nth++) {
    ResetProgramState();
    for (int i = 0; i < 300; i++)
      fake::AddDirectoryEntry("", "h" + std::to_string(i) + ".h");
    fake::FailAllocation(nth);
    std::uint32_t listing;
    ListingResult result = ListDirectory("", &listing);
    bool failed = fake::AllocationCount() >= nth;
    if (failed) {
      EXPECT_EQ(result, LISTING_NO_MEMORY) << nth;
      failures++;
    }
    for (int i = 0; i < 300; i += 37)
      EXPECT_EQ(Matches("", "H" + std::to_string(i) + ".H").size(), 1u) << nth;
    EXPECT_EQ(fake::DirectoryOpens().size(), failed ? 2u : 1u) << nth;
    if (!failed) break;
  }
  EXPECT_GT(failures, 4);
}

}  // namespace
