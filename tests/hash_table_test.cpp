#include "base/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A table that its test owns: the places come from new[].
class Table {
 public:
  ~Table() { delete[] table_.places; }
  void Put(std::uint32_t hash, std::uint32_t number) {
    const std::size_t size = TableSizeForOneMore(table_, 4);
    if (size != table_.size)
      delete[] MoveTable(&table_, new TablePlace[size], size);
    TablePut(&table_, hash, number);
  }
  std::vector<std::uint32_t> Find(std::uint32_t hash) const {
    std::vector<std::uint32_t> found;
    TableSearch search = BeginSearch(table_, hash);
    for (std::uint32_t n; (n = NextFound(table_, &search)) != TABLE_NONE;)
      found.push_back(n);
    std::sort(found.begin(), found.end());
    return found;
  }
  std::size_t size() const { return table_.size; }

 private:
  HashTable table_ = {};
};

// Every number under one hash comes back, past the numbers of other hashes
// on the way and around the end of the places, however often the table
// grew meanwhile; it stays at most half full.
TEST(HashTable, FindsEveryNumberUnderItsHash) {
  Table table;
  EXPECT_TRUE(table.Find(0).empty());
  std::vector<std::uint32_t> zero, last;
  const std::uint32_t LAST = 0xFFFFFFFFu;  // home at the last place
  for (std::uint32_t n = 0; n < 3000; n++) {
    std::uint32_t hash = n * 2654435761u;
    if (n % 7 == 0) {
      hash = 0;
      zero.push_back(n);
    } else if (n % 11 == 0) {
      hash = LAST;
      last.push_back(n);
    }
    table.Put(hash, n);
    ASSERT_LE(2 * (n + 1), table.size()) << n;
  }
  EXPECT_EQ(table.Find(0), zero);
  EXPECT_EQ(table.Find(LAST), last);
  for (std::uint32_t n = 1; n < 3000; n++) {
    if (n % 7 == 0 || n % 11 == 0) continue;
    EXPECT_EQ(table.Find(n * 2654435761u), std::vector<std::uint32_t>{n}) << n;
  }
  EXPECT_TRUE(table.Find(12345).empty());
}

}  // namespace
