#include "walk/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "base/source_kinds.h"
#include "fake_platform.h"
#include "names/dos_names.h"
#include "names/listings.h"
#include "program_state.h"
#include "walk/file_slots.h"

namespace {

class Closure : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ASSERT_EQ(InitFileSlots(), 1);
  }
  void TearDown() override { ReleaseRun(); }
  static int ScanC(const char* path) {
    return ScanCSource(path, 0, FindSourceKind(path));
  }
  static int ScanAsm(const char* path) {
    return ScanAsmSource(path, 0, FindSourceKind(path));
  }
};

TEST_F(Closure, BreadthFirstEachFileReadOnceOneFileOpenAtATime) {
  fake::AddFile("main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  fake::AddFile("a.h", "#include \"c.h\"\n#include \"b.h\"\n");
  fake::AddFile("b.h", "#include \"c.h\"\n#include \"d.h\"\n");
  fake::AddFile("c.h", "#include \"a.h\"\n");  // a cycle
  fake::AddFile("d.h", "");
  EXPECT_EQ(ScanC("main.c"), 1);
  EXPECT_EQ(fake::Output(), "main.obj:\t\tmain.c a.h b.h c.h d.h\n");
  EXPECT_EQ(fake::Opens(),
            (std::vector<std::string>{"main.c", "a.h", "b.h", "c.h", "d.h"}));
  EXPECT_EQ(fake::MostOpenAtOnce(), 1);
  EXPECT_EQ(fake::OpenNow(), 0);
}

// A nested call only adds the includes of its file, read with its own
// matcher, behind the names listed: no file of them is read, a file that
// cannot be opened is a warning, and no rule is written.
TEST_F(Closure, ANestedCallOnlyAddsTheIncludesOfItsFile) {
  fake::AddFile("a.h", "#include \"b.h\"\ninclude m.inc\n#include \"x.h\"\n");
  fake::AddFile("b.h", "#include \"c.h\"\n");
  ASSERT_EQ(AddFileSlot("x.h"), 1);
  EXPECT_EQ(ScanCSource("a.h", 1, FindSourceKind("a.c")), 1);
  EXPECT_EQ(ScanAsmSource("a.h", 7, FindSourceKind("a.asm")), 1);
  EXPECT_EQ(ScanCSource("gone.h", 1, FindSourceKind("a.c")), 1);
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < SlotCount; i++) names.push_back(FileSlot[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"x.h", "b.h", "m.inc"}));
  EXPECT_EQ(fake::Opens(), (std::vector<std::string>{"a.h", "a.h", "gone.h"}));
  EXPECT_EQ(fake::Errors(), "incsift: Warning: can't open 'gone.h'\n");
  EXPECT_EQ(fake::Output(), "");
}

TEST_F(Closure, EachSourceStartsAFreshList) {
  fake::AddFile("a.c", "#include \"x.h\"\n");
  fake::AddFile("b.c", "#include \"y.h\"\n");
  fake::AddFile("x.h", "");
  fake::AddFile("y.h", "#include \"x.h\"\n");
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(ScanC("b.c"), 1);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c x.h\n"
            "b.obj:\t\t\tb.c y.h x.h\n");
}

// The list keeps the memo's texts of the names; it allocates only to grow,
// and to copy a name that the memo could not keep.
TEST_F(Closure, OutOfMemoryFailsTheSourceAndClosesItsFile) {
  std::string lines;
  for (int i = 0; i < 17; i++)
    lines += "#include \"n" + std::to_string(i) + ".h\"\n";
  fake::AddFile("main.c", lines);
  fake::FailAllocation(1);  // the growth for the 17th name
  EXPECT_EQ(ScanC("main.c"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(fake::Output(), "");
  EXPECT_EQ(fake::OpenNow(), 0);
  EXPECT_EQ(SlotCount, 16);
}

TEST_F(Closure, OutOfMemoryForACopyWhenTheMemoHasNoRoom) {
  fake::AddFile("main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  fake::AddFile("a.h", "");
  fake::FailMemoAllocation(1, true);
  fake::FailAllocation(2);  // the copy of b.h
  EXPECT_EQ(ScanC("main.c"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(fake::Output(), "");
  EXPECT_EQ(fake::OpenNow(), 0);
}

TEST_F(Closure, ReadErrorIsTheEndOfTheFile) {
  fake::AddFile("main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  fake::FailReadsAfter("main.c", 15);
  fake::SetReadChunk(15);
  fake::AddFile("a.h", "");
  EXPECT_EQ(ScanC("main.c"), 1);
  EXPECT_EQ(fake::Output(), "main.obj:\t\tmain.c a.h\n");
  EXPECT_EQ(fake::Errors(), "");
}

// Within a run each file is read once; what it yielded is replayed for the
// sources after it, with the same output and the same warnings.
TEST_F(Closure, ARunReadsEachFileOnce) {
  fake::AddFile("a.c", "#include \"x.h\"\n#include \"gone.h\"\n");
  fake::AddFile("b.c", "#include \"y.h\"\n#include \"a.c\"\n");
  fake::AddFile("x.h", "#include \"y.h\"\n#include \"x.h\"\n");
  fake::AddFile("y.h", "#include \"z.h\"\n");
  fake::AddFile("z.h", "");
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(ScanC("b.c"), 1);
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c x.h gone.h y.h z.h\n"
            "b.obj:\t\t\tb.c y.h a.c z.h x.h gone.h\n"
            "a.obj:\t\t\ta.c x.h gone.h y.h z.h\n");
  EXPECT_EQ(fake::Errors(),
            "incsift: Warning: can't open 'gone.h'\n"
            "incsift: Warning: can't open 'gone.h'\n"
            "incsift: Warning: can't open 'gone.h'\n");
  EXPECT_EQ(fake::Opens(), (std::vector<std::string>{"a.c", "x.h", "gone.h",
                                                     "y.h", "z.h", "b.c"}));
}

// A replayed file meets the list at every fill, up to the brim and past
// it, and yields the names it yielded when read: the list grows when it
// must, and is as a reading would leave it. h.h yields more names than one
// growth of the array makes room for.
TEST_F(Closure, AReplayMeetsTheListAtEveryFill) {
  std::string yields;
  for (int i = 0; i < 80; i++) {
    fake::AddFile("f" + std::to_string(i) + ".h", "");
    yields += "#include \"y" + std::to_string(i) + ".h\"\n";
  }
  fake::AddFile("h.h", yields);
  fake::AddFile("first.c", "#include \"h.h\"\n");
  ASSERT_EQ(ScanC("first.c"), 1);  // h.h is read here
  SetLineWidth(0);
  for (int fill = 0; fill < 80; fill++) {
    std::string source, rule;
    for (int i = 0; i < fill; i++) {
      source += "#include \"f" + std::to_string(i) + ".h\"\n";
      rule += " f" + std::to_string(i) + ".h";
    }
    source += "#include \"h.h\"\n";
    rule += " h.h";
    for (int i = 0; i < 80; i++) rule += " y" + std::to_string(i) + ".h";
    const std::string name = (fill < 10 ? "s0" : "s") + std::to_string(fill);
    fake::AddFile(name + ".c", source);
    const std::size_t before = fake::Output().size();
    ASSERT_EQ(ScanC((name + ".c").c_str()), 1) << fill;
    EXPECT_EQ(fake::Output().substr(before),
              name + ".obj:\t\t" + name + ".c" + rule + "\n")
        << fill;
    EXPECT_LE(SlotCount, SlotsAllocated) << fill;
    for (std::uint16_t i = SlotCount; i < SlotsAllocated; i++)
      EXPECT_EQ(FileSlot[i], nullptr) << fill;
  }
}

TEST_F(Closure, AMissingIncludeIsStillMissingAsASource) {
  fake::AddFile("a.c", "#include \"b.c\"\n");
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(ScanC("b.c"), 0);
  EXPECT_EQ(fake::Errors(),
            "incsift: Warning: can't open 'b.c'\n"
            "incsift: Can't open 'b.c'\n");
  EXPECT_EQ(fake::Output(), "a.obj:\t\t\ta.c b.c\n");
}

TEST_F(Closure, EachMatcherKeepsItsOwnReading) {
  fake::AddFile("a.c", "#include \"m.inc\"\n");
  fake::AddFile("b.asm", "include m.inc\n");
  fake::AddFile("m.inc", "#include \"c.h\"\ninclude asm.inc\n");
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(ScanAsm("b.asm"), 1);
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c m.inc c.h\n"
            "b.obj:\t\t\tb.asm m.inc asm.inc\n"
            "a.obj:\t\t\ta.c m.inc c.h\n");
}

TEST_F(Closure, AFailedReadingIsNotKept) {
  // The second line of y.h fails the first source after x.h was added; the
  // next source reads y.h again and fails at the same place.
  fake::AddFile("a.c", "#include \"y.h\"\n");
  fake::AddFile("y.h", "#include \"x.h\"\n" + std::string(300, 'y'));
  EXPECT_EQ(ScanC("a.c"), 0);
  EXPECT_EQ(ScanC("a.c"), 0);
  EXPECT_EQ(fake::Errors(),
            "incsift: 'y.h' line 2 too long\n"
            "incsift: 'y.h' line 2 too long\n");
  EXPECT_EQ(fake::Output(), "");
}

// The modes, switched on part-way through a run as the options do.
class ClosureModes : public Closure {
 protected:
  void TearDown() override {
    Closure::TearDown();
    ReleaseListings();
    ResetSettings();
  }
  // Adds the file `path` and lists it in its directory.
  static void AddListed(const std::string& directory, const std::string& name,
                        const std::string& bytes) {
    fake::AddFile(directory + name, bytes);
    fake::AddDirectoryEntry(directory, name);
  }
};

TEST_F(ClosureModes, DosNamesListFoundPathsOnceAndListEachDirectoryOnce) {
  fake::AddDirectoryEntry("", "inc");
  AddListed("", "main.c",
            "#include \"INC\\DEFS.H\"\n#include \"inc/defs.h\"\n");
  AddListed("inc/", "defs.h", "#include \"Inc\\Io.H\"\n#include \"MAIN.C\"\n");
  AddListed("inc/", "io.h", "#include \"inc\\DEFS.h\"\n");
  SetDosNames(1);
  EXPECT_EQ(ScanC("MAIN.C"), 1);
  EXPECT_EQ(ScanC("main.c"), 1);
  EXPECT_EQ(fake::Output(),
            "MAIN.OBJ:\t\tMAIN.C inc/defs.h inc/io.h main.c\n"
            "main.obj:\t\tmain.c inc/defs.h inc/io.h main.c\n");
  EXPECT_EQ(fake::Errors(), "");
  EXPECT_EQ(fake::DirectoryOpens(), (std::vector<std::string>{"", "inc/"}));
  EXPECT_EQ(fake::MostOpenAtOnce(), 1);
}

TEST_F(ClosureModes, AReadingBeforeDosNamesIsReplayedUnderTheNamesFound) {
  fake::AddFile("a.c", "#include \"h.h\"\n");
  AddListed("", "h.h", "#include \"X.H\"\n");
  AddListed("", "x.h", "#include \"y.h\"\n");
  fake::AddFile("y.h", "");
  EXPECT_EQ(ScanC("a.c"), 1);
  SetDosNames(1);
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c h.h X.H\n"
            "a.obj:\t\t\ta.c h.h x.h y.h\n");
  EXPECT_EQ(fake::Errors(), "incsift: Warning: can't open 'X.H'\n");
}

// A reading kept before --dos-names is replayed under the names found for
// its names: more of them than are mapped at once, then some not looked up
// yet, all in the order read.
TEST_F(ClosureModes, AReplayUnderDosNamesListsEveryNameFoundInOrder) {
  std::string all, early, rule;
  for (int i = 0; i < 600; i++) {
    const std::string number = std::to_string(1000 + i);
    AddListed("", "h" + number + ".h", "");
    all += "#include \"H" + number + ".H\"\n";
    if (i < 500) early += "#include \"H" + number + ".H\"\n";
    rule += " h" + number + ".h";
  }
  AddListed("", "all.h", all);
  AddListed("", "a.c", "#include \"all.h\"\n");
  AddListed("", "b.c", early);
  SetLineWidth(0);
  EXPECT_EQ(ScanC("a.c"), 1);  // all.h read as written
  SetDosNames(1);
  EXPECT_EQ(ScanC("b.c"), 1);  // the first 500 found
  const std::size_t before = fake::Output().size();
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(fake::Output().substr(before),
            "a.obj:\t\t\ta.c all.h" + rule + "\n");
}

TEST_F(ClosureModes, AReadingUnderOneLineRuleIsNotReplayedUnderTheOther) {
  // The short rule reads the second directive as a line of its own; the
  // long one reads one line, cut at its CR.
  fake::AddFile("a.c", "#include \"h.h\"\n");
  fake::AddFile("h.h", "#include \"x.h\"\r" + std::string(240, 'z') +
                           "#include \"y.h\"\n");
  EXPECT_EQ(ScanC("a.c"), 1);
  SetLongLines(1);
  EXPECT_EQ(ScanC("a.c"), 1);
  EXPECT_EQ(fake::Output(),
            "a.obj:\t\t\ta.c h.h x.h y.h\n"
            "a.obj:\t\t\ta.c h.h x.h\n");
}

TEST_F(ClosureModes, OutOfMemoryFindingANameFailsTheSource) {
  fake::AddFile("a.c", "#include \"X.H\"\n");
  fake::AddDirectoryEntry("", "x.h");
  SetDosNames(1);
  fake::FailAllocation(2);  // the table for the entries of the listing
  EXPECT_EQ(ScanC("a.c"), 0);
  EXPECT_EQ(fake::Errors(), "Out of memory\n");
  EXPECT_EQ(fake::Output(), "");
  EXPECT_EQ(fake::OpenNow(), 0);
}

}  // namespace
