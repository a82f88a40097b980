/*
 * Checks the table of source kinds and the lookup by file name. The first test walks the records
 * up to the SCAN_END record and holds stored lengths against the strings; the second looks up
 * names and compares the row found, its object extension and its scanner.
 */
#include "base/source_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(SourceKinds, RecordsKeepTheirInvariants) {
  std::set<std::string> seen;
  int count = 0;
  const SourceKind* kind = SourceKinds;
  for (; kind->Scanner != SCAN_END; kind++, count++) {
    EXPECT_EQ(kind->SourceExtLen, std::strlen(kind->SourceExt));
    EXPECT_EQ(kind->ObjectExtLen, std::strlen(kind->ObjectExt));
    EXPECT_EQ(kind->SourceExt[0], '.');
    // With a single dot, at the front, an extension can match only from the last dot of a name.
    EXPECT_EQ(std::strchr(kind->SourceExt + 1, '.'), nullptr);
    EXPECT_TRUE(seen.insert(kind->SourceExt).second) << kind->SourceExt;
  }
  EXPECT_EQ(count, 14);
  EXPECT_EQ(kind->SourceExtLen, 0);
}

TEST(SourceKinds, FindsTheRecordByExactExtension) {
  // Matching is exact in case, so x.Cpp finds nothing, and the object extension follows the case
  // of the source extension, not of the stem: lower.C gives .OBJ. A bare .c has no stem and finds
  // nothing.
  struct {
    const char* name;
    int row;  // 1-based row of the table, 0 for none
    const char* objectExt;
    short scanner;
  } cases[] = {
      {"x.c", 1, ".obj", SCAN_C},
      {"x.cc", 2, ".obj", SCAN_C},
      {"x.cxx", 3, ".obj", SCAN_C},
      {"src/main.cpp", 4, ".obj", SCAN_C},
      {"lower.C", 5, ".OBJ", SCAN_C},
      {"X.CC", 6, ".OBJ", SCAN_C},
      {"X.CXX", 7, ".OBJ", SCAN_C},
      {"MAIN.CPP", 8, ".OBJ", SCAN_C},
      {"boot.asm", 9, ".obj", SCAN_ASM},
      {"x.s", 10, ".obj", SCAN_ASM},
      {"X.ASM", 11, ".OBJ", SCAN_ASM},
      {"x.S", 12, ".OBJ", SCAN_ASM},
      {"x.rc", 13, ".res", SCAN_C},
      {"X.RC", 14, ".RES", SCAN_C},
      {"x.bak.c", 1, ".obj", SCAN_C},
      {"a.c", 1, ".obj", SCAN_C},
      {"x.Cpp", 0, "", 0},
      {"Main.Cpp", 0, "", 0},
      {"x.h", 0, "", 0},
      {"x", 0, "", 0},
      {"x.c.bak", 0, "", 0},
      {"", 0, "", 0},
      {".c", 0, "", 0},
      {".cpp", 0, "", 0},
      {"notes.txt", 0, "", 0},
      {"a.c ", 0, "", 0},
  };
  for (auto& c : cases) {
    const SourceKind* kind = FindSourceKind(c.name);
    if (c.row == 0) {
      EXPECT_EQ(kind, nullptr) << c.name;
      continue;
    }
    // Stops the test on null, since the checks below read through the pointer.
    ASSERT_NE(kind, nullptr) << c.name;
    EXPECT_EQ(kind - SourceKinds + 1, c.row) << c.name;
    EXPECT_STREQ(kind->ObjectExt, c.objectExt) << c.name;
    EXPECT_EQ(kind->Scanner, c.scanner) << c.name;
  }
}

}  // namespace
