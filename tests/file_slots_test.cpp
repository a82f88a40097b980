#include "walk/file_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "program_state.h"

namespace {

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < SlotCount; i++) names.push_back(FileSlot[i]);
  return names;
}

bool NullFrom(std::uint16_t first) {
  for (std::uint16_t i = first; i < SlotsAllocated; i++)
    if (FileSlot[i] != nullptr) return false;
  return true;
}

std::string Name(int i) { return "n" + std::to_string(i) + ".h"; }

class FileSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ASSERT_EQ(InitFileSlots(), 1);
  }
  void TearDown() override {
    FreeFileSlots();
    EXPECT_EQ(fake::LiveBlocks(), 0);
  }
  void AddMany(int count) {
    for (int i = 0; i < count; i++) ASSERT_EQ(AddFileSlot(Name(i).c_str()), 1);
  }
};

TEST_F(FileSlots, KeepsEachNameOnceInFirstOrder) {
  EXPECT_EQ(SlotsAllocated, 16);
  EXPECT_TRUE(NullFrom(0));
  for (const char* name : {"b.h", "a.h", "b.h", "c.h", "A.H", ".\\a.h", ""})
    EXPECT_EQ(AddFileSlot(name), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.h", "a.h", "c.h", "A.H",
                                               ".\\a.h", ""}));
  EXPECT_EQ(SlotCount, 6);
}

TEST_F(FileSlots, AddingAHeldNameAllocatesNothing) {
  AddFileSlot("a.h");
  long before = fake::AllocationCount();
  fake::FailAllocation(1);
  EXPECT_EQ(AddFileSlot("a.h"), 1);
  EXPECT_EQ(fake::AllocationCount(), before);
  EXPECT_EQ(fake::Errors(), "");
}

TEST_F(FileSlots, GrowsBySixteenAndClearingKeepsTheArray) {
  AddMany(16);
  EXPECT_EQ(SlotsAllocated, 16);
  AddMany(17);
  EXPECT_EQ(SlotsAllocated, 32);
  EXPECT_EQ(SlotCount, 17);
  EXPECT_TRUE(NullFrom(17));
  AddMany(40);
  EXPECT_EQ(SlotsAllocated, 48);
  ClearFileSlots();
  EXPECT_EQ(SlotsAllocated, 48);
  EXPECT_EQ(SlotCount, 0);
  EXPECT_TRUE(NullFrom(0));
  EXPECT_EQ(fake::LiveBlocks(), 2);  // the array and its index
}

TEST_F(FileSlots, WalkReachesNamesAddedWhileItWalks) {
  AddFileSlot("a.h");
  std::vector<std::string> walked;
  for (std::uint16_t i = 0; i < SlotCount; i++) {
    const char* name = FileSlot[i];
    // Each name adds two more until 40 are held: the array moves meanwhile.
    if (SlotCount < 40) {
      AddFileSlot((std::string(name) + "1").c_str());
      AddFileSlot((std::string(name) + "2").c_str());
    }
    walked.push_back(name);
  }
  EXPECT_EQ(walked, Names());
  EXPECT_GE(walked.size(), 40u);
}

TEST_F(FileSlots, CreationFailing) {
  for (int failing : {1, 2}) {  // the array, then its index
    ResetProgramState();
    fake::FailAllocation(failing);
    EXPECT_EQ(InitFileSlots(), 0);
    EXPECT_EQ(FileSlot, nullptr);
    EXPECT_EQ(fake::Errors(), "Out of memory\n");
    EXPECT_EQ(fake::LiveBlocks(), 0);
  }
}

TEST_F(FileSlots, ClearingEmptiesTheIndex) {
  AddMany(100);
  ClearFileSlots();
  AddMany(3);
  EXPECT_EQ(AddFileSlot(Name(50).c_str()), 1);
  EXPECT_EQ(SlotCount, 4);
  EXPECT_EQ(Names().back(), Name(50));
}

TEST_F(FileSlots, GrowthFailingLeavesTheListUnchanged) {
  AddMany(16);
  char** const array = FileSlot;
  fake::FailAllocation(1);  // the resize
  EXPECT_EQ(AddFileSlot("new.h"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(FileSlot, array);
  EXPECT_EQ(SlotCount, 16);
  EXPECT_EQ(SlotsAllocated, 16);
  EXPECT_EQ(Names().back(), Name(15));
}

TEST_F(FileSlots, CopyFailingAfterGrowthKeepsTheGrowth) {
  AddMany(16);
  fake::FailAllocation(2);  // the resize succeeds, the copy fails
  EXPECT_EQ(AddFileSlot("new.h"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(SlotsAllocated, 32);
  EXPECT_EQ(SlotCount, 16);
  EXPECT_TRUE(NullFrom(16));
}

TEST_F(FileSlots, CopyFailingWithoutGrowth) {
  fake::FailAllocation(1);
  EXPECT_EQ(AddFileSlot("a.h"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(SlotCount, 0);
  EXPECT_EQ(FileSlot[0], nullptr);
}

TEST_F(FileSlots, HoldsAtMost16368Names) {
  AddMany(SLOT_LIMIT);
  EXPECT_EQ(SlotsAllocated, 16368);
  EXPECT_EQ(AddFileSlot(Name(100).c_str()), 1);
  EXPECT_EQ(fake::Errors(), "");
  EXPECT_EQ(AddFileSlot("one-too-many.h"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(SlotCount, 16368);
  EXPECT_EQ(SlotsAllocated, 16368);
  EXPECT_EQ(std::string(FileSlot[16367]), Name(16367));
}

// A caller's table of numbered names: name i is Name(i).
class NumberedNames {
 public:
  explicit NumberedNames(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) texts_.push_back(Name(i));
    for (const std::string& text : texts_)
      names_.push_back(NumberedName{
          text.c_str(), static_cast<std::uint32_t>(text.size()), 0});
  }
  NumberedName* names() { return names_.data(); }
  const char* text(std::uint32_t i) const { return texts_[i].c_str(); }
  // Adds the names numbered `numbers` in one call.
  int Add(std::vector<std::uint32_t> numbers) {
    return AddNumberedSlots(numbers.data(), numbers.size(), names_.data());
  }
  // The same in one call of runs of 1 to 7 numbers, and some empty ones.
  int AddRuns(const std::vector<std::uint32_t>& numbers) {
    std::vector<NumberedRun> runs;
    for (std::size_t at = 0, k = 0; at <= numbers.size(); k++) {
      std::size_t count = std::min(k % 8, numbers.size() - at);
      runs.push_back(NumberedRun{numbers.data() + at, count});
      if (at == numbers.size()) break;
      at += count;
    }
    return AddNumberedRuns(runs.data(), runs.size(), names_.data());
  }

 private:
  std::vector<std::string> texts_;
  std::vector<NumberedName> names_;
};

// The memo's way in: names that come with their numbers, kept where they
// stand. A name is held once by its number for as long as the list is not
// emptied, and is checked by its text while a name without a number is
// held. The growth and the limit fail as for AddFileSlot.
TEST_F(FileSlots, NumberedNamesAreKeptWhereTheyStandAndFailAsOthersDo) {
  NumberedNames numbered(SLOT_LIMIT + 1);
  EXPECT_EQ(numbered.Add({1, 2, 1}), 1);
  EXPECT_EQ(FileSlot[0], numbered.text(1));
  EXPECT_EQ(AddFileSlot(Name(1).c_str()), 1);  // held, by its number
  EXPECT_EQ(AddFileSlot(Name(3).c_str()), 1);
  EXPECT_EQ(numbered.Add({3, 4, 2, 3}), 1);  // 3 is held by its text
  EXPECT_EQ(Names(),
            (std::vector<std::string>{Name(1), Name(2), Name(3), Name(4)}));
  EXPECT_EQ(SlotNumbers[0], 1u);
  EXPECT_EQ(SlotNumbers[2], NO_NUMBER);
  EXPECT_EQ(SlotNumbers[3], 4u);
  EXPECT_EQ(SlotLengths[3], 4u);
  EXPECT_EQ(SlotCount, 4);

  // Emptied, the list holds none of them, by number or by text.
  ClearFileSlots();
  EXPECT_TRUE(NullFrom(0));
  EXPECT_EQ(numbered.Add({2, 3, 2}), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{Name(2), Name(3)}));
  EXPECT_EQ(FileSlot[1], numbered.text(3));
  FreeFileSlots();
  ASSERT_EQ(InitFileSlots(), 1);
  EXPECT_EQ(numbered.Add({3}), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{Name(3)}));

  ClearFileSlots();
  std::vector<std::uint32_t> all;
  for (std::uint32_t i = 0; i < SLOT_LIMIT; i++) all.push_back(i);
  ASSERT_EQ(numbered.Add(all), 1);
  EXPECT_EQ(fake::Errors(), "");
  EXPECT_EQ(numbered.Add({SLOT_LIMIT - 1, 5, SLOT_LIMIT}), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(SlotCount, SLOT_LIMIT);
  EXPECT_EQ(Names().back(), Name(SLOT_LIMIT - 1));

  FreeFileSlots();  // a list that has to grow again
  ASSERT_EQ(InitFileSlots(), 1);
  ASSERT_EQ(
      numbered.Add(std::vector<std::uint32_t>(all.begin(), all.begin() + 48)),
      1);
  fake::FailAllocation(1);  // the growth
  EXPECT_EQ(numbered.Add({47, 48, 49}), 0);
  EXPECT_EQ(SlotCount, 48);
  EXPECT_EQ(Names().back(), Name(47));
  EXPECT_TRUE(NullFrom(48));
  EXPECT_EQ(numbered.Add({48, 49}), 1);
  EXPECT_EQ(Names().back(), Name(49));

  // In runs, the growth fails as well, with the names before it added.
  for (std::uint32_t i = 50; i < 64; i++) ASSERT_EQ(numbered.Add({i}), 1);
  fake::FailAllocation(1);
  EXPECT_EQ(numbered.AddRuns({1, 64, 65, 2, 66, 67, 68}), 0);
  EXPECT_EQ(SlotCount, 64);
  EXPECT_EQ(Names().back(), Name(63));
  EXPECT_EQ(numbered.AddRuns({64, 65, 66}), 1);
  EXPECT_EQ(Names().back(), Name(66));
}

// Many numbered names in one call meet the list at every fill, up to the
// brim and past it, with names held and names named twice among them: the
// list is as the names added one by one would leave it, and the entries
// after the last name are null. So too while a name is held by its text,
// and with the names in runs of one call.
TEST_F(FileSlots, ManyNumberedNamesAtOnceMeetTheListAtEveryFill) {
  NumberedNames numbered(300);
  for (int way = 0; way < 4; way++) {
    const bool byText = way % 2 == 1, inRuns = way >= 2;
    auto add = [&](const std::vector<std::uint32_t>& numbers) {
      return inRuns ? numbered.AddRuns(numbers) : numbered.Add(numbers);
    };
    for (std::uint32_t fill = 0; fill < 40; fill++) {
      FreeFileSlots();
      ASSERT_EQ(InitFileSlots(), 1);
      std::vector<std::uint32_t> first, added;
      for (std::uint32_t i = 0; i < fill; i++) first.push_back(i);
      ASSERT_EQ(numbered.Add(first), 1);
      if (byText) {
        ASSERT_EQ(AddFileSlot("t.h"), 1);
      }
      std::vector<std::string> expected = Names();
      // Names already held, new ones, and new ones twice.
      for (std::uint32_t i = 0; i < 20; i++) {
        added.push_back(i);
        added.push_back(100 + i);
        if (i % 3 == 0) added.push_back(100 + i);
        added.push_back(i);
        if (i >= fill) expected.push_back(Name(i));
        expected.push_back(Name(100 + i));
      }
      ASSERT_EQ(add(added), 1);
      // And one new name more than there are free entries.
      std::vector<std::uint32_t> brim;
      for (int i = 0; i <= SlotsAllocated - SlotCount; i++) {
        brim.push_back(200 + i);
        expected.push_back(Name(200 + i));
      }
      ASSERT_EQ(add(brim), 1);
      EXPECT_EQ(Names(), expected) << fill << " " << way;
      // Grown as far as needed, and no further.
      const int needed = (SlotCount + SLOT_CHUNK - 1) / SLOT_CHUNK * SLOT_CHUNK;
      EXPECT_EQ(SlotsAllocated, needed) << fill;
      EXPECT_TRUE(NullFrom(SlotCount)) << fill << " " << way;
      for (std::uint16_t i = 0; i < SlotCount; i++) {
        EXPECT_EQ(SlotLengths[i], std::string(FileSlot[i]).size()) << fill;
        if (SlotNumbers[i] != NO_NUMBER) {
          EXPECT_EQ(FileSlot[i], numbered.text(SlotNumbers[i])) << fill;
        }
      }
    }
  }
}

TEST_F(FileSlots, ClearAndFreeOnAnAbsentListDoNothing) {
  FreeFileSlots();
  EXPECT_EQ(FileSlot, nullptr);
  ClearFileSlots();
  FreeFileSlots();
  EXPECT_EQ(FileSlot, nullptr);
  EXPECT_EQ(fake::LiveBlocks(), 0);
}

TEST(FileSlotsDeathTest, AddingToAnAbsentListIsAnAssertion) {
  FreeFileSlots();
  EXPECT_DEATH(AddFileSlot("a.h"),
               "^Assertion failed: FileSlot != \\(char \\*\\*\\)NULL, file "
               ".*file_slots.cpp, line [0-9]+\n$");
}

}  // namespace
