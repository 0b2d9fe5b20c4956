// SPDX-License-Identifier: MIT
#include "wall/moderation.h"

#include <gtest/gtest.h>

#include "common/link_journal.h"
#include "tests/fakes/fake_host.h"
#include "tests/wall/wall_fixture.h"

namespace {

using walltest::Entry;
using walltest::FullWall;

// An entry is two 80-byte records, heading and text, so an empty one is 160 spaces.
const std::string kBlankEntry = AsRecord("") + AsRecord("");

std::string Line(char action, const std::string& name, const std::string& text) {
  return JournalLine({action, name, text});
}

// `wall` refers to the stored file itself: assigning to it sets the file, and reading it shows
// what the code under test wrote.
struct Moderation : ::testing::Test {
  fakes::FakeFileSystem files;
  std::string& wall = files.files["D/CONVERS.TXT"];
  // Indexing creates the file if it is absent, so a test that expects no journal must use count()
  // instead, as the first one does.
  std::string& Journal() { return files.files["D/NATLINK.JRN"]; }
  // The presence of this configuration is what makes the wall linked; without it a removal ends as
  // kNoLink.
  void Link() { files.files["D/NATLINK.CFG"] = "ADDRESS 21:1/100\r\n"; }
};

TEST_F(Moderation, RemoveMovesTheOlderDownAndKeepsRecordsPastSixteen) {
  wall = FullWall() + "record seventeen";
  for (int position = 1; position <= 8; ++position) {
    SCOPED_TRACE(position);
    const std::string before = FullWall();
    const std::string after = WithoutEntry(before, position);
    // Position 1 is the newest entry and stands last. Position 3 starts at (8 - 3) * 160 = 800:
    // the 800 bytes before it move down by 160, a blank entry fills the top, and the 320 bytes
    // after it stay.
    const std::size_t at = static_cast<std::size_t>(8 - position) * 160;
    EXPECT_EQ(after, kBlankEntry + before.substr(0, at) + before.substr(at + 160));
  }
  const Removal removal = RemoveEntry(files, "D/", 3);
  ASSERT_EQ(removal.error, platform::FileError::kNone);
  // Positions 1, 2 and 3 of the full wall are N8, N7 and N6.
  EXPECT_EQ(removal.heading, AsRecord("`%N6 `%says"));
  EXPECT_EQ(removal.fate, LinkFate::kNoLink);
  EXPECT_EQ(wall, WithoutEntry(FullWall(), 3) + "record seventeen");
  EXPECT_EQ(wall.size(), 1280u + 16u);
  EXPECT_EQ(files.lockRequests, std::vector<std::string>{"X D/CONVERS.TXT"});
  EXPECT_EQ(files.files.count("D/NATLINK.JRN"), 0u) << "no journal without the link";
}

TEST_F(Moderation, TheNewestJournalLineAfterTheLastMarkerLeavesTheJournal) {
  Link();
  wall = walltest::Wall({Entry("Ann", '2', "hi"), Entry("Bo", '1', "yo"), Entry("Ann", '2', "hi")});
  // The same line also stands ahead of the marker, where it must survive every removal below.
  const std::string before = Line('2', "Ann", "hi") + "#0000abcd.pkt\r\n";
  const std::string first = Line('2', "Ann", "hi"), other = Line('1', "Bo", "yo");
  const std::string newest = Line('2', "Ann", "hi");
  // The last line has no line end, as if its writing was cut short. It must be neither matched nor
  // dropped.
  Journal() = before + first + other + newest + "3\tcut";
  const Removal removal = RemoveEntry(files, "D/", 1);
  ASSERT_EQ(removal.error, platform::FileError::kNone);
  EXPECT_EQ(removal.fate, LinkFate::kHeldBack);
  EXPECT_EQ(Journal(), before + first + other + "3\tcut");
  // The other "Ann adds hi" is still waiting and goes next.
  EXPECT_EQ(RemoveEntry(files, "D/", 2).fate, LinkFate::kHeldBack);
  EXPECT_EQ(Journal(), before + other + "3\tcut");
  // Bo became position 1 when the newer Ann went, and taking out the older Ann above him did not
  // move him.
  EXPECT_EQ(RemoveEntry(files, "D/", 1).fate, LinkFate::kHeldBack);  // Bo
  EXPECT_EQ(Journal(), before + "3\tcut");
  // Only before the marker: sent already.
  wall = walltest::Wall({Entry("Ann", '2', "hi")});
  EXPECT_EQ(RemoveEntry(files, "D/", 1).fate, LinkFate::kNotInJournal);
  EXPECT_EQ(Journal(), before + "3\tcut");
}

TEST_F(Moderation, AnEntryAnInterruptedExportTookMayHaveBeenSent) {
  Link();
  wall = walltest::Wall({Entry("Ann", '1', "taken"), Entry("Bo", '1', "after")});
  const std::string taken = Line('1', "Ann", "taken");
  // The layout is the packet's name, the number of journal bytes taken, those bytes, and then the
  // packet. The count must equal the size of `taken`.
  files.files["D/NATLINK.OUT"] =
      "0000abcd.pkt\n" + std::to_string(taken.size()) + "\n" + taken + "PKT";
  // The export stopped before it emptied the journal: the link finds its
  // bytes at the journal's start to finish it, so they stay.
  Journal() = taken + Line('1', "Bo", "after");
  EXPECT_EQ(RemoveEntry(files, "D/", 2).fate, LinkFate::kMaybeSent);
  EXPECT_EQ(Journal(), taken + Line('1', "Bo", "after"));
  // Bo's line lies beyond the bytes the export took, so it can still be withdrawn.
  EXPECT_EQ(RemoveEntry(files, "D/", 1).fate, LinkFate::kHeldBack) << "Bo came after the export";
  EXPECT_EQ(Journal(), taken);
  // The export emptied the journal already.
  wall = walltest::Wall({Entry("Ann", '1', "taken")});
  Journal() = "#0000abcd.pkt\r\n";
  // With the journal down to its marker, the entry is found only among the bytes the export took.
  EXPECT_EQ(RemoveEntry(files, "D/", 1).fate, LinkFate::kMaybeSent);
}

TEST_F(Moderation, ClearEmptiesTheWallAndTheJournalKeepingItsMarkers) {
  Link();
  wall = FullWall() + "past";
  const std::string marker = "#0000abcd.pkt\r\n";
  Journal() = Line('1', "N1", "t1") + marker + Line('1', "N7", "t7") + Line('1', "N8", "t8");
  const Clearing clearing = ClearWall(files, "D/");
  ASSERT_EQ(clearing.error, platform::FileError::kNone);
  EXPECT_EQ(clearing.entries, 8);
  // All three lines count, the one ahead of the marker included; only the marker line stays.
  EXPECT_EQ(clearing.heldBack, 3);
  EXPECT_EQ(clearing.maybeSent, 0);
  // Just the sixteen records, 1280 bytes, are blanked; what follows them is kept.
  EXPECT_EQ(wall, std::string(1280, ' ') + "past");
  EXPECT_EQ(Journal(), marker);
}

TEST_F(Moderation, AFailedJournalLeavesTheWallAsItWas) {
  Link();
  wall = FullWall();
  Journal() = Line('1', "N8", "t8");
  // The journal has to be changed before the wall. The other way round, a failure here would leave
  // an entry gone from the wall but still waiting to be sent.
  files.failOnWrite["D/NATLINK.JRN"] = platform::FileError::kDiskFull;
  const Removal removal = RemoveEntry(files, "D/", 1);
  EXPECT_EQ(removal.error, platform::FileError::kDiskFull);
  EXPECT_EQ(removal.failedFile, "D/NATLINK.JRN");
  EXPECT_EQ(wall, FullWall());
  EXPECT_EQ(ClearWall(files, "D/").error, platform::FileError::kDiskFull);
  EXPECT_EQ(wall, FullWall());
}

}  // namespace
