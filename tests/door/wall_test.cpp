// SPDX-License-Identifier: MIT
#include "door/wall.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::Record;

// Checks the wall as a row of 80-byte records in which an entry takes two: a heading with name and
// verb, then the text. ShiftWall and VerbOfAction are tested on plain strings first. The Visit
// tests then script keys on a DoorFixture, run one visit and inspect the fake files, the screen
// and the order of file operations. Keys, files and failures have to be set before Visit is
// called, since it runs through to the end.
std::string Zeros(std::size_t records) { return std::string(records * 80, '\0'); }

TEST(ShiftWall, MovesEveryEntryUpAndAppendsTheNewOne) {
  std::string wall;
  for (int r = 1; r <= 16; ++r) wall += Record("record " + std::to_string(r));
  const std::string shifted = ShiftWall(wall, "`%JOHN DOE `4screams", "hello");
  // 16 records of 80 bytes. The shift is by two records, so old record 3 becomes the first and old
  // record 16 lands at 14, leaving 15 and 16 for the new entry.
  ASSERT_EQ(shifted.size(), 1280u);
  EXPECT_EQ(shifted.substr(0, 80), Record("record 3"));
  EXPECT_EQ(shifted.substr(13 * 80, 80), Record("record 16"));
  EXPECT_EQ(shifted.substr(14 * 80, 80), Record("`%JOHN DOE `4screams"));
  EXPECT_EQ(shifted.substr(15 * 80, 80), Record("`0hello"));
}

TEST(ShiftWall, CutsLongRecordsAtEightyBytes) {
  // With the "`0" put before it, this text fills its 80 bytes exactly, while the 100-character
  // heading loses 20.
  const std::string text(78, 'x');
  const std::string shifted = ShiftWall(Zeros(16), std::string(100, 'h'), text);
  EXPECT_EQ(shifted.substr(14 * 80, 80), std::string(80, 'h'));
  EXPECT_EQ(shifted.substr(15 * 80, 80), "`0" + text);
}

TEST(VerbOfAction, OnlyOneToNineAreActions) {
  EXPECT_EQ(VerbOfAction("1"), "`%says");
  EXPECT_EQ(VerbOfAction("5"), "`$laughts");
  EXPECT_EQ(VerbOfAction("9"), "`4screams");
  // An empty verb means no action. "12" shows that the whole key is compared and not just its
  // first character.
  for (const char* key : {"", "0", "Q", "?", "\r", "12", "A"}) EXPECT_EQ(VerbOfAction(key), "");
}

TEST(Visit, AWholeVisitAppendsTheEntry) {
  DoorFixture f;
  f.fake.Key("9", 1);
  f.fake.Key("h", 2);
  f.fake.Key("e", 2);
  f.fake.Key("y", 2);
  f.fake.Key("\r", 3);
  EXPECT_EQ(f.Visit(), 0);
  // No wall before: records 1 to 14 stay zero bytes, 15 and 16 the entry.
  ASSERT_EQ(f.Wall().size(), 1280u);
  // Offsets count from zero, so record 15 starts at 14 * 80.
  EXPECT_EQ(f.Wall().substr(0, 14 * 80), Zeros(14));
  EXPECT_EQ(f.Wall().substr(14 * 80, 80), Record("`%John Doe `4screams"));
  EXPECT_EQ(f.Wall().substr(15 * 80, 80), Record("`0hey"));
  EXPECT_EQ(f.fake.files.lockRequests,
            (std::vector<std::string>{"S CONVERS.TXT", "X CONVERS.TXT"}));
  // The start-up check writes nothing to see that writing is allowed. The
  // next node may take the lock once the wall is written; the visit ends only
  // after the flush.
  EXPECT_EQ(f.fake.files.recordEvents,
            (std::vector<std::string>{"W CONVERS.TXT", "W CONVERS.TXT", "U CONVERS.TXT",
                                      "F CONVERS.TXT"}));
  // What the sysop saw: banner, menu, prompt, status line.
  EXPECT_TRUE(f.Shows("  (1)Say      (2)Add"));
  // The 9 at the end is the echo of the chosen key.
  EXPECT_TRUE(f.Shows(" Minutes Left: 45:30  Enter Your Choice: 9"));
  EXPECT_TRUE(f.Shows(" What do you wish to say?"));
  // The first 45 columns: 5 blanks, 16 for the BBS name, 2 for the bar and its blank, 22 for the
  // caller's name.
  EXPECT_EQ(f.Row(25).substr(0, 45), "     Fernhollow      \xB3 John Doe              ");
}

TEST(Visit, NoActionOrAShortLineWritesNothing) {
  struct Case {
    const char* what;
    // The arrow key is a zero byte followed by H, so its string is built with an explicit length;
    // a plain literal would end at the zero byte.
    std::vector<std::string> keys;
  } cases[] = {
      {"Q", {"q"}}, {"Enter", {"\r"}}, {"0", {"0"}}, {"an arrow key", {std::string("\0H", 2)}},
      {"two characters", {"1", "h", "i", "\r"}}, {"nothing typed", {"2", "\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture f;
    f.Wall() = Zeros(16);
    for (const std::string& key : c.keys) f.fake.Key(key, 1);
    EXPECT_EQ(f.Visit(), 0);
    // Compares the contents, not the number of writes, because the start-up check already counts
    // as a write that changes nothing.
    EXPECT_EQ(f.Wall(), Zeros(16));
  }
}

TEST(Visit, AShortLineIsAnsweredWithTellMeMore) {
  DoorFixture f;
  for (const char* key : {"1", "h", "i", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_TRUE(f.Shows(" Tell me more!!!."));
}

TEST(Visit, ThreeBlanksAreALine) {
  DoorFixture f;
  for (const char* key : {"2", " ", " ", " ", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 0);
  // Blanks count towards the length, so three of them pass where the two letters of "hi" do not.
  EXPECT_EQ(f.Wall().substr(15 * 80, 80), Record("`0   "));
}

TEST(Visit, TheNinthEntryPushesTheFirstOut) {
  DoorFixture f;
  for (int entry = 1; entry <= 9; ++entry) {
    // Each visit gets a fixture of its own, as a new run of the door would. `f` never runs a
    // visit; it only carries the files from one to the next.
    DoorFixture visit;
    visit.fake.files.files = f.fake.files.files;
    visit.fake.Key("1", 1);
    for (char c : "entry " + std::to_string(entry)) visit.fake.Key(std::string(1, c), 1);
    visit.fake.Key("\r", 1);
    ASSERT_EQ(visit.Visit(), 0);
    f.fake.files.files = visit.fake.files.files;
  }
  // Nine entries need 18 records and the wall shifts within 16, so the first entry's two are gone.
  // All headings read alike here; the text in record 2 is what shows that entry 2 now leads.
  EXPECT_EQ(f.Wall().substr(0, 80), Record("`%John Doe `%says"));
  EXPECT_EQ(f.Wall().substr(80, 80), Record("`0entry 2"));
  EXPECT_EQ(f.Wall().substr(15 * 80, 80), Record("`0entry 9"));
}

TEST(Visit, RecordsPastSixteenAreKeptAndAShortWallGrows) {
  // One size on each side of 16: the short wall must grow to 1280 bytes, the long one must stay at
  // 1600.
  for (std::size_t records : {5u, 20u}) {
    SCOPED_TRACE(records);
    DoorFixture f;
    std::string wall;
    for (std::size_t r = 1; r <= records; ++r) wall += Record("r" + std::to_string(r));
    f.Wall() = wall;
    for (const char* key : {"1", "a", "b", "c", "\r"}) f.fake.Key(key, 1);
    EXPECT_EQ(f.Visit(), 0);
    ASSERT_EQ(f.Wall().size(), std::max<std::size_t>(records, 16) * 80);
    EXPECT_EQ(f.Wall().substr(0, 80), Record("r3"));
    if (records == 5) {
      // The old r5 has moved to record 3, so record 4 is the first of the zero records that fill
      // the gap.
      EXPECT_EQ(f.Wall().substr(3 * 80, 80), Zeros(1));
    } else {
      // Only the first 16 records shift; 17 to 20 stay as they were.
      EXPECT_EQ(f.Wall().substr(16 * 80), wall.substr(16 * 80));
    }
  }
}

TEST(Visit, AMissingMainConfigurationStopsWithABadFileName) {
  DoorFixture f;
  f.fake.files.files.erase("SETUP.CFG");
  EXPECT_EQ(f.Visit(), 1);
  EXPECT_EQ(f.fake.files.files["SETUP.CFG"], "");  // created, empty
  EXPECT_TRUE(f.Shows("Bad file name"));
  // A missing directory record must not be taken as 80 zero bytes and put before the wall's name.
  EXPECT_EQ(f.fake.files.files.count(std::string(80, '\0') + "CONVERS.TXT"), 0u);
}

TEST(Visit, AWallFileErrorStopsWithItsKindAndWritesNothing) {
  DoorFixture f;
  f.Wall() = Zeros(16);
  f.fake.files.failOnWrite["CONVERS.TXT"] = platform::FileError::kDiskFull;
  for (const char* key : {"1", "a", "b", "c", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 1);
  // The failed write must leave the old wall whole, with no half-shifted records.
  EXPECT_EQ(f.Wall(), Zeros(16));
  EXPECT_TRUE(f.Shows("Disk full"));
}

// A stop on a file error names the file on a second line: where it lies, or
// what was found there when that says more.
TEST(Visit, AFileErrorNamesTheFile) {
  using platform::FileError;
  struct Case {
    const char* what;
    std::string setup;  // record 1 of SETUP.CFG: the door directory
    std::map<std::string, FileError> failOnOpen;
    std::map<std::string, FileError> failOnWrite;
    bool linked;
    // Exactly two are read below: the error text, then the line about the file.
    std::vector<std::string> lines;
  } const cases[] = {
      {"the main configuration",
       "",
       {{"SETUP.CFG", FileError::kAccessDenied}},
       {},
       false,
       {"Access denied", "File: SETUP.CFG in /srv/bbs/node0"}},
      {"the wall, in the current directory",
       "",
       {},
       {{"CONVERS.TXT", FileError::kDiskFull}},
       false,
       {"Disk full", "File: CONVERS.TXT in /srv/bbs/node0"}},
      {"the wall, in its door directory",
       "C:\\NATTER\\",
       {{"C:\\NATTER\\CONVERS.TXT", FileError::kPathNotFound}},
       {},
       false,
       {"Path not found", "File: C:\\NATTER\\CONVERS.TXT"}},
      {"a directory for the wall",
       "/srv/natter/",
       {{"/srv/natter/CONVERS.TXT", FileError::kIsDirectory}},
       {},
       false,
       {"Access denied", "/srv/natter/CONVERS.TXT is a directory"}},
      {"the link's journal",
       "",
       {},
       {{"NATLINK.JRN", FileError::kDiskFull}},
       true,
       {"Disk full", "File: NATLINK.JRN in /srv/bbs/node0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture f;
    // Files named without a directory are reported as lying in this one; a name that has its
    // directory is shown as it is.
    f.fake.files.currentDirectory = "/srv/bbs/node0";
    f.fake.files.files["SETUP.CFG"] = Record(c.setup);
    // The file's presence alone turns the link on, so empty contents are enough.
    if (c.linked) f.fake.files.files["NATLINK.CFG"] = "";
    f.fake.files.failOnOpen = c.failOnOpen;
    f.fake.files.failOnWrite = c.failOnWrite;
    // A complete post, so that a visit with the link on gets as far as writing the journal.
    for (const char* key : {"1", "h", "e", "y", "\r"}) f.fake.Key(key, 1);
    EXPECT_EQ(f.Visit(), 1);
    EXPECT_TRUE(f.Shows(c.lines[0]));
    EXPECT_TRUE(f.Shows(c.lines[1])) << f.Row(1) << "\n" << f.Row(2);
  }
}

TEST(Visit, TheDoorDirectoryComesBeforeTheWallFileName) {
  DoorFixture f;
  f.fake.files.files["SETUP.CFG"] = Record("C:\\NATTER\\");
  f.fake.Key("q", 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.door.state.doorDirectory, "C:\\NATTER\\");
  // The directory and the file name are joined as they stand, so the directory brings its own
  // separator. Quitting with q is enough for the wall to exist.
  EXPECT_EQ(f.fake.files.files.count("C:\\NATTER\\CONVERS.TXT"), 1u);
}

TEST(Visit, WithTheLinkConfiguredTheEntryAlsoGoesToTheJournal) {
  DoorFixture f;
  f.fake.files.files["NATLINK.CFG"] = "AREA NATTERBOARD\r\n";
  // Three fields and no line end. The expected journal closes it with a tab and CR LF, so the new
  // entry starts on a line of its own.
  f.fake.files.files["NATLINK.JRN"] = "1\tOld\tcut sh";  // a line a stop cut short
  // The backslash comes out as \x5C in the journal, while the colour code "`@" is kept as typed.
  for (const char* key : {"7", "h", "`", "@", "i", "\\", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.Wall().substr(14 * 80, 80), Record("`%John Doe `@smiles"));
  EXPECT_EQ(f.fake.files.files["NATLINK.JRN"],
            "1\tOld\tcut sh\t\r\n7\tJohn Doe\th`@i\\x5C\t2026-05-01T12:00:00+02:00\r\n");
  // The journal is written while the wall's lock is held, after the wall:
  // no lock of its own. Both are flushed once the lock is given up, the wall
  // first. (The first write is the start-up check's, of no bytes.)
  EXPECT_EQ(f.fake.files.lockRequests,
            (std::vector<std::string>{"S CONVERS.TXT", "X CONVERS.TXT"}));
  EXPECT_EQ(f.fake.files.recordEvents,
            (std::vector<std::string>{"W CONVERS.TXT", "W CONVERS.TXT", "W NATLINK.JRN",
                                      "U CONVERS.TXT", "F CONVERS.TXT", "F NATLINK.JRN"}));
}

TEST(Visit, WithoutTheLinkConfigurationNoJournalIsWritten) {
  DoorFixture f;
  for (const char* key : {"1", "h", "e", "y", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 0);
  // count() looks without adding the entry, which operator[] would do.
  EXPECT_EQ(f.fake.files.files.count("NATLINK.JRN"), 0u);
}

TEST(Visit, AJournalWriteErrorStopsWithItsKind) {
  DoorFixture f;
  f.fake.files.files["NATLINK.CFG"] = "";
  f.fake.files.failOnWrite["NATLINK.JRN"] = platform::FileError::kDiskFull;
  for (const char* key : {"1", "h", "e", "y", "\r"}) f.fake.Key(key, 1);
  EXPECT_EQ(f.Visit(), 1);
  EXPECT_TRUE(f.Shows("Disk full"));
}

}  // namespace
