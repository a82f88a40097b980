#include "file_slots.h"

#include <gtest/gtest.h>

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
  char** array = FileSlot;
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

// The memo's way in: names that come with their numbers, kept where they
// stand. The caller checks the numbers (a name it added is held while the
// list's round lasts); the list checks the texts while a name without a
// number is held. The growth and the limit fail as for AddFileSlot.
TEST_F(FileSlots, NumberedNamesAreKeptWhereTheyStandAndFailAsOthersDo) {
  const char* a = "a.h";
  EXPECT_EQ(AddNumberedSlot(a, 3, 7), 1);
  EXPECT_EQ(AddNumberedSlot("b.h", 3, 8), 1);
  EXPECT_EQ(FileSlot[0], a);
  const std::uint64_t round = SlotRound;
  EXPECT_EQ(AddFileSlot("a.h"), 1);
  EXPECT_EQ(AddFileSlot("c.h"), 1);
  EXPECT_EQ(AddNumberedSlot("c.h", 3, 9), 1);  // held by its text
  EXPECT_EQ(AddNumberedSlot("d.h", 3, 10), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.h", "b.h", "c.h", "d.h"}));
  EXPECT_EQ(SlotNumber(0), 7u);
  EXPECT_EQ(SlotNumber(2), NO_NUMBER);
  EXPECT_EQ(SlotNumber(3), 10u);
  EXPECT_EQ(SlotLength(3), 3u);

  EXPECT_EQ(SlotRound, round);  // adds are within a round
  ClearFileSlots();
  EXPECT_GT(SlotRound, round);
  EXPECT_TRUE(NullFrom(0));
  EXPECT_EQ(AddNumberedSlot("b.h", 3, 8), 1);
  EXPECT_EQ(AddNumberedSlot("c.h", 3, 9), 1);  // no longer held as text
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.h", "c.h"}));

  ClearFileSlots();
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i <= SLOT_LIMIT; i++) names.push_back(Name(i));
  for (std::uint32_t i = 0; i < SLOT_LIMIT; i++)
    ASSERT_EQ(AddNumberedSlot(names[i].c_str(), names[i].size(), i), 1);
  EXPECT_EQ(fake::Errors(), "");
  EXPECT_EQ(AddNumberedSlot(names[SLOT_LIMIT].c_str(), names[SLOT_LIMIT].size(),
                            SLOT_LIMIT),
            0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(SlotCount, SLOT_LIMIT);
  EXPECT_EQ(Names().back(), names[SLOT_LIMIT - 1]);

  FreeFileSlots();  // a list that has to grow again
  ASSERT_EQ(InitFileSlots(), 1);
  for (std::uint32_t i = 0; i < SLOT_CHUNK * 3; i++)
    ASSERT_EQ(AddNumberedSlot(names[i].c_str(), names[i].size(), i), 1);
  std::uint32_t next = SLOT_CHUNK * 3;
  fake::FailAllocation(1);  // the growth
  EXPECT_EQ(AddNumberedSlot(names[next].c_str(), names[next].size(), next), 0);
  EXPECT_EQ(SlotCount, SLOT_CHUNK * 3);
  EXPECT_EQ(AddNumberedSlot(names[next].c_str(), names[next].size(), next), 1);
  EXPECT_EQ(Names().back(), names[next]);
}

// A run of offers: taken ones are held as AddNumberedSlot holds them, the
// others leave nothing behind, and the room is the array's, but for none
// at all while a name is held by its text.
TEST_F(FileSlots, OffersTakeWhatTheyAreToldWithinTheArray) {
  ASSERT_EQ(AddNumberedSlot("a.h", 3, 1), 1);
  SlotOffers run = BeginOffers();
  EXPECT_TRUE(OffersHaveRoom(run, SLOT_CHUNK - 1));
  EXPECT_FALSE(OffersHaveRoom(run, SLOT_CHUNK));
  EXPECT_EQ(OfferedNumber(run, 0), 1u);
  OfferSlot(&run, "b.h", 3, 2, 1);
  OfferSlot(&run, "x.h", 3, 9, 0);
  OfferSlot(&run, "c.h", 3, 3, 1);
  OfferSlot(&run, "y.h", 3, 8, 0);
  EXPECT_EQ(OfferedNumber(run, 2), 3u);
  EndOffers(run);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.h", "b.h", "c.h"}));
  EXPECT_EQ(SlotNumber(1), 2u);
  EXPECT_EQ(SlotLength(2), 3u);
  EXPECT_TRUE(NullFrom(3));

  ASSERT_EQ(AddFileSlot("t.h"), 1);
  run = BeginOffers();
  EXPECT_TRUE(OffersHaveRoom(run, 0));
  EXPECT_FALSE(OffersHaveRoom(run, 1));
  EndOffers(run);
  EXPECT_EQ(SlotCount, 4);
  EXPECT_TRUE(NullFrom(4));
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
