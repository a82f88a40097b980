#include "base/name_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace {

// A table on the fake list's heap, with small chunks so that its texts
// span many.
class Names : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override {
    ReleaseNameTable(&names_);
    EXPECT_EQ(fake::LiveBlocks(), 0);
    EXPECT_EQ(fake::HeapDamage(), "");
  }
  // Adds `name` under `hash` (its NameHash by default); the number or
  // NO_NAME when the memory is not there.
  std::uint32_t Add(const std::string& name, std::uint32_t hash) {
    std::uint32_t number = NO_NAME;
    if (!AddName(&names_, name.data(), name.size(), hash, &number))
      return NO_NAME;
    return number;
  }
  std::uint32_t Add(const std::string& name) {
    return Add(name, NameHash(name.data(), name.size()));
  }
  std::uint32_t Find(const std::string& name, std::uint32_t hash) const {
    return LookUpName(names_, name.data(), name.size(), hash);
  }
  std::uint32_t Find(const std::string& name) const {
    return Find(name, NameHash(name.data(), name.size()));
  }
  std::string Text(std::uint32_t number) const {
    EXPECT_EQ(std::string(names_.texts[number]).size(), names_.lengths[number]);
    return std::string(names_.texts[number], names_.lengths[number]);
  }
  NameTable names_ = NewNameTable(&PROGRAM_HEAP, 4, 64);
};

// Names numbered in the order added, each found by its bytes alone: names
// that begin with others, names that differ in case or separator only, the
// empty name, and names longer than a chunk; the texts stay where they
// were copied while the table grows.
TEST_F(Names, NumbersEachNameInOrderAndFindsItByItsBytes) {
  std::vector<std::string> added = {"a.h",
                                    "a.h.h",
                                    "A.H",
                                    "a",
                                    "",
                                    "sub\\a.h",
                                    "sub/a.h",
                                    std::string(200, 'n'),
                                    std::string(199, 'n')};
  for (int i = 0; i < 300; i++) added.push_back("n" + std::to_string(i) + ".h");
  std::vector<const char*> texts;
  for (std::size_t i = 0; i < added.size(); i++) {
    ASSERT_EQ(Find(added[i]), NO_NAME) << added[i];
    ASSERT_EQ(Add(added[i]), i) << added[i];
    texts.push_back(names_.texts[i]);
  }
  EXPECT_EQ(names_.count, added.size());
  for (std::size_t i = 0; i < added.size(); i++) {
    EXPECT_EQ(Find(added[i]), i) << added[i];
    EXPECT_EQ(names_.texts[i], texts[i]) << added[i];
    EXPECT_EQ(Text(static_cast<std::uint32_t>(i)), added[i]);
  }
  for (const char* absent : {"b.h", "a.", "a.h.", "n300.h", "sub/A.h"})
    EXPECT_EQ(Find(absent), NO_NAME) << absent;
}

// Under one hash many names stand side by side: each is told from the
// others by its length and its bytes.
TEST_F(Names, NamesUnderOneHashAreToldApartByTheirBytes) {
  const std::vector<std::string> names = {"ab", "abc", "a", "", "ba", "abd"};
  for (std::size_t i = 0; i < names.size(); i++) ASSERT_EQ(Add(names[i], 7), i);
  for (std::size_t i = 0; i < names.size(); i++) {
    EXPECT_EQ(Find(names[i], 7), i) << names[i];
    EXPECT_EQ(Find(names[i], 8), NO_NAME) << names[i];
  }
  EXPECT_EQ(Find("abe", 7), NO_NAME);
}

// The hash takes in every byte of a name, wherever it stands, and its
// length: names one byte apart, of every length round the eight bytes
// mixed at a time, have hashes apart.
TEST_F(Names, TheHashTakesInEveryByteAndTheLength) {
  for (std::size_t length = 0; length <= 40; length++) {
    std::string name(length, 'q');
    std::set<std::uint32_t> hashes = {NameHash(name.data(), length)};
    name.push_back('q');
    hashes.insert(NameHash(name.data(), length + 1));
    name.pop_back();
    for (std::size_t at = 0; at < length; at++) {
      std::string other = name;
      other[at] = 'r';
      hashes.insert(NameHash(other.data(), length));
    }
    EXPECT_EQ(hashes.size(), length + 2) << length;
  }
  EXPECT_EQ(NameHash("a.h\0junk", 3), NameHash("a.h", 3));
}

// Whichever allocation of an add fails, nothing is added: the count and
// every name are as they were, and the same add succeeds next. Into an
// empty table, and into one whose places, arrays and chunks are all full.
TEST_F(Names, AnAddWithoutMemoryAddsNothing) {
  for (std::uint32_t before : {0, 16}) {
    int failures = 0;
    for (int nth = 1;; nth++) {
      ReleaseNameTable(&names_);
      // Names of a chunk each.
      auto name = [](std::uint32_t i) {
        return "f" + std::to_string(i) + std::string(60, 'x');
      };
      for (std::uint32_t i = 0; i < before; i++) ASSERT_EQ(Add(name(i)), i);
      fake::FailAllocation(nth);
      const long made = fake::AllocationCount();
      const std::uint32_t number = Add(name(before));
      if (fake::AllocationCount() - made < nth) {
        ASSERT_EQ(number, before);  // no allocation failed
        break;
      }
      failures++;
      EXPECT_EQ(number, NO_NAME) << before << " " << nth;
      EXPECT_EQ(names_.count, before) << nth;
      EXPECT_EQ(Find(name(before)), NO_NAME) << before << " " << nth;
      for (std::uint32_t i = 0; i < before; i++)
        EXPECT_EQ(Find(name(i)), i) << before << " " << nth;
      ASSERT_EQ(Add(name(before)), before) << before << " " << nth;
    }
    fake::FailAllocation(0);
    EXPECT_EQ(failures, 5) << before;  // places, texts, lengths, chunks, chunk
  }
}

// Emptied, the table forgets every name and gives back the texts, keeps
// its places, and numbers anew from 0.
TEST_F(Names, EmptyingForgetsEveryName) {
  for (int i = 0; i < 20; i++) ASSERT_EQ(Add("e" + std::to_string(i)), i);
  const std::size_t places = names_.table.size;
  EmptyNameTable(&names_);
  EXPECT_EQ(names_.count, 0u);
  EXPECT_EQ(names_.table.size, places);
  for (int i = 0; i < 20; i++) {
    const std::string name = "e" + std::to_string(i);
    EXPECT_EQ(Find(name), NO_NAME) << name;
    // Nor does the hash table hold its old number, which would fill it.
    TableSearch search =
        BeginSearch(names_.table, NameHash(name.data(), name.size()));
    EXPECT_EQ(NextFound(names_.table, &search), TABLE_NONE) << name;
  }
  EXPECT_EQ(Add("e5"), 0u);
  EXPECT_EQ(Add("new"), 1u);
  EXPECT_EQ(Find("e5"), 0u);
  EXPECT_EQ(Text(1), "new");
}

}  // namespace
