// Every unit test ends with its heaps clean: once the program's modules
// are released, no block of the list's, the memo's, reading ahead's or the
// rule jobs' heap is left, and no heap was written beyond a block's end.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "names/dos_names.h"
#include "names/listings.h"
#include "walk/file_scans.h"
#include "walk/file_slots.h"

namespace {

class HeapCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    FreeFileSlots();
    ReleaseFileScans();
    ReleaseListings();
    EXPECT_EQ(fake::LiveBlocks(), 0)
        << "blocks of the list's heap left at the end of the test";
    EXPECT_EQ(fake::MemoLiveBlocks(), 0)
        << "blocks of the memo's heap left at the end of the test";
    EXPECT_EQ(fake::AheadLiveBlocks(), 0)
        << "blocks of the heap of reading ahead left at the end of the test";
    EXPECT_EQ(fake::JobLiveBlocks(), 0)
        << "blocks of the rule jobs' heap left at the end of the test";
    EXPECT_EQ(fake::HeapDamage(), "");
  }
};

// Ahead of the printer, so that a test's heap failures are printed with it.
const bool Installed = [] {
  ::testing::TestEventListeners& listeners =
      ::testing::UnitTest::GetInstance()->listeners();
  ::testing::TestEventListener* printer =
      listeners.Release(listeners.default_result_printer());
  listeners.Append(new HeapCheck);
  if (printer != nullptr) listeners.Append(printer);
  return true;
}();

}  // namespace
