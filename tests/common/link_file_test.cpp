// SPDX-License-Identifier: MIT
#include "common/link_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_host.h"
#include "tests/fixtures/node_files.h"

namespace {

// The link file that the creation screen writes for a CALLINFO.BBS drop file
// with every default accepted.
const LinkFile kCallinfoDefaults = {
    "C:\\NATTER\\CALLINFO.BBS",
    "01 01 25",
    "29 04 02",
    "05 01 06",
    "06 01 05 COLOR",
    "31 01 08",
    "N81",
    "0",
    "3",
    "1",
    "1",
    "0",
};

// Turns the fixed array of twelve into a vector, so that a test can drop a line with pop_back and
// fixtures::Lines can join the rest into file text.
std::vector<std::string> Lines(const LinkFile& file) {
  return {file.begin(), file.end()};
}

class LinkFileTest : public ::testing::Test {
 protected:
  // Held in memory and keyed by file name. GoogleTest builds a new fixture for each test, so files
  // and planted failures never carry over to the next one.
  fakes::FakeFileSystem files;

  // Node 0's link file with one line changed (numbered from 1).
  LinkFileReading ReadWithLine(int number, const std::string& text) {
    // Works on a copy, since the defaults are shared by the whole file. The stored file is
    // replaced on each call, so a loop can call this once per case.
    LinkFile lines = kCallinfoDefaults;
    lines[static_cast<std::size_t>(number - 1)] = text;
    files.files["LINKTO.BBS"] = fixtures::Lines(Lines(lines));
    return ReadLinkFile(files, 0);
  }
};

// The twelve texts add up to 76 characters and their CR LF pairs to 24, which makes the hundred
// bytes.
TEST_F(LinkFileTest, WritesTheHundredByteCallinfoFile) {
  ASSERT_EQ(WriteLinkFile(files, "LINKTO.BBS", kCallinfoDefaults), platform::FileError::kNone);
  const std::string expected =
      "C:\\NATTER\\CALLINFO.BBS\r\n01 01 25\r\n29 04 02\r\n05 01 06\r\n06 01 05 COLOR\r\n"
      "31 01 08\r\nN81\r\n0\r\n3\r\n1\r\n1\r\n0\r\n";
  EXPECT_EQ(files.files["LINKTO.BBS"], expected);
  EXPECT_EQ(files.files["LINKTO.BBS"].size(), 100u);
}

TEST_F(LinkFileTest, WriteFailureIsReported) {
  // The planted failure must come back as the same error value, so that a caller can tell a full
  // disk from other failures.
  files.failOnWrite["LINKTO.3"] = platform::FileError::kDiskFull;
  EXPECT_EQ(WriteLinkFile(files, "LINKTO.3", kCallinfoDefaults), platform::FileError::kDiskFull);
}

TEST_F(LinkFileTest, DoorReadsTheDefaultFile) {
  // Node 4 reads LINKTO.4, while node 0 reads LINKTO.BBS. The extra line shows that reading stops
  // after line twelve.
  files.files["LINKTO.4"] = fixtures::Lines(Lines(kCallinfoDefaults)) + "anything after line twelve\r\n";
  const LinkFileReading reading = ReadLinkFile(files, 4);
  // The streamed message is evaluated only when the assertion fails, so the optional is
  // dereferenced only when it holds a stage.
  ASSERT_FALSE(reading.failedStage) << *reading.failedStage;
  EXPECT_EQ(reading.lines, kCallinfoDefaults);
  const LinkSettings& s = reading.settings;
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.stopBits, 1);
  EXPECT_EQ(s.portIrq, 0);
  EXPECT_EQ(s.flowControl, 3);
  // The port lock stays text, unlike the numeric settings around it.
  EXPECT_EQ(s.lockedPort, "1");
  EXPECT_EQ(s.releaseOnExit, 1);
  EXPECT_EQ(s.useFossil, 0);
  const std::array<FieldMap, 5> maps = reading.maps;
  EXPECT_EQ(maps[0].line, 1);
  EXPECT_EQ(maps[0].width, 25);
  EXPECT_EQ(maps[1].line, 29);
  EXPECT_EQ(maps[1].column, 4);
  EXPECT_EQ(maps[1].width, 2);
  EXPECT_EQ(maps[3].line, 6);
  EXPECT_EQ(maps[3].width, 5);
  EXPECT_EQ(maps[4].line, 31);
  EXPECT_EQ(maps[4].width, 8);
}

TEST_F(LinkFileTest, LinesAreKeptExactlyAsRead) {
  LinkFile lines = kCallinfoDefaults;
  lines[0] = "  C:\\BBS\\DOOR.SYS  ";
  // The outer blanks must survive here, while ReadLinkItems drops the leading ones.
  lines[9] = " 1 ";
  files.files["LINKTO.BBS"] = fixtures::Lines(Lines(lines), "\n");  // LF-only line ends
  const LinkFileReading reading = ReadLinkFile(files, 0);
  ASSERT_FALSE(reading.failedStage);
  EXPECT_EQ(reading.lines[0], "  C:\\BBS\\DOOR.SYS  ");
  EXPECT_EQ(reading.settings.lockedPort, " 1 ");
}

TEST_F(LinkFileTest, StageMessageOfTheFailingStep) {
  struct Case {
    const char* what;
    int line;
    std::string text;
    std::string stage;
  };
  const std::vector<Case> cases = {
      {"line 9 too large", 9, "32768", "Not all 10 lines in LINKTO"},
      {"line 11 too small", 11, "-32769", "Not all 10 lines in LINKTO"},
      {"line 12 too large", 12, "1E9", "Not all 10 lines in LINKTO"},
      {"line 8 too large", 8, "32768", "L:2"},
      {"line 8 rounds out of range", 8, "32767.5", "L:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LinkFileReading reading = ReadWithLine(c.line, c.text);
    ASSERT_TRUE(reading.failedStage);
    EXPECT_EQ(*reading.failedStage, c.stage);
  }
}

TEST_F(LinkFileTest, MissingOrShortFileFails) {
  // A file that does not exist and one that cannot be opened end in the same stage.
  EXPECT_EQ(ReadLinkFile(files, 7).failedStage, "Unknown");
  files.failOnOpen["LINKTO.2"] = platform::FileError::kAccessDenied;
  EXPECT_EQ(ReadLinkFile(files, 2).failedStage, "Unknown");

  std::vector<std::string> eleven = Lines(kCallinfoDefaults);
  eleven.pop_back();
  files.files["LINKTO.BBS"] = fixtures::Lines(eleven);
  EXPECT_EQ(ReadLinkFile(files, 0).failedStage, "Not all 10 lines in LINKTO");
  // A Ctrl-Z ends the text: what stands behind it is no line.
  files.files["LINKTO.BBS"] = fixtures::Lines(eleven) + "\x1a" + "0\r\n";
  EXPECT_EQ(ReadLinkFile(files, 0).failedStage, "Not all 10 lines in LINKTO");
  // A last line without its line end still counts.
  files.files["LINKTO.BBS"] = fixtures::Lines(eleven) + "0";
  EXPECT_FALSE(ReadLinkFile(files, 0).failedStage);
}

TEST_F(LinkFileTest, ModemSetup) {
  struct Case {
    std::string modem;
    int parity, dataBits, stopBits;
  };
  // The setup is read by position: parity letter, data bits, stop bits. E gives 2 and O gives 1 in
  // either case, all else 0; data bits are 7 for a "7" and otherwise 8; a third character that is
  // missing or no digit gives 0. So the leading blank in " E71" shifts everything: blank is parity
  // 0, "E" is 8 data bits and "7" is 7 stop bits.
  const std::vector<Case> cases = {
      {"N81", 0, 8, 1}, {"e71", 2, 7, 1}, {"O72", 1, 7, 2}, {"N8", 0, 8, 0},  {"X92", 0, 8, 2},
      {"", 0, 8, 0},    {"E", 2, 8, 0},   {"E7 ", 2, 7, 0}, {"o7x", 1, 7, 0}, {" E71", 0, 8, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 7: \"" + c.modem + "\"");
    const LinkFileReading reading = ReadWithLine(7, c.modem);
    ASSERT_FALSE(reading.failedStage);
    EXPECT_EQ(reading.settings.parity, c.parity);
    EXPECT_EQ(reading.settings.dataBits, c.dataBits);
    EXPECT_EQ(reading.settings.stopBits, c.stopBits);
  }
}

TEST_F(LinkFileTest, SwitchLinesByTheNumberRule) {
  // Text that is no number counts as 0, and blanks around a number do not matter. Halves round to
  // the even neighbour: 0.5 becomes 0 and 1.5 becomes 2.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1", 1}, {" 1", 1}, {"1 ", 1}, {"yes", 0}, {"", 0}, {"2", 2}, {"0.5", 0}, {"1.5", 2},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE("line 12: \"" + text + "\"");
    const LinkFileReading reading = ReadWithLine(12, text);
    ASSERT_FALSE(reading.failedStage);
    EXPECT_EQ(reading.settings.useFossil, value);
  }
  // The number rule also takes hexadecimal with the &H prefix.
  EXPECT_EQ(ReadWithLine(8, "&H7").settings.portIrq, 7);
  EXPECT_EQ(ReadWithLine(11, "0").settings.releaseOnExit, 0);
  EXPECT_EQ(ReadWithLine(9, "2 ").settings.flowControl, 2);
}

TEST(FieldMap, SplitsThreeGroups) {
  struct Case {
    std::string map;
    int line, column, width;
  };
  // The groups are cut at fixed positions, not at blanks: line from characters 1 and 2, column
  // from 4 and 5, width from 7 on. In "1 2 3" the 2 stands at position 3 and is skipped, the
  // column is " 3" and nothing is left for the width. "0102 03" gives 1, then "2 " and then "3".
  const std::vector<Case> cases = {
      {"01 01 25", 1, 1, 25},      {"21 01 2", 21, 1, 2},  {"00 00 0", 0, 0, 0},
      {"06 01 05 COLOR", 6, 1, 5}, {"", 0, 0, 0},          {"7", 7, 0, 0},
      {"1 2 3", 1, 3, 0},          {"-1 01 02", -1, 1, 2}, {"ab cd ef", 0, 0, 0},
      {"0102 03", 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("map: \"" + c.map + "\"");
    const std::optional<FieldMap> map = SplitFieldMap(c.map);
    // Even an empty map yields a value, with all three numbers 0.
    ASSERT_TRUE(map);
    EXPECT_EQ(map->line, c.line);
    EXPECT_EQ(map->column, c.column);
    EXPECT_EQ(map->width, c.width);
  }
}

TEST_F(LinkFileTest, SetupReadsOneItemALine) {
  LinkFile lines = kCallinfoDefaults;
  lines[0] = "   C:\\BBS\\CALLINFO.BBS";
  // Commas and quotes are ordinary characters here; splitting at them would push later values onto
  // wrong lines.
  lines[6] = "N,8,1";
  lines[7] = "\"5\"";
  lines[8] = "  3  ";
  files.files["LINKTO.5"] = fixtures::Lines(Lines(lines));
  const platform::FileResult<LinkFile> items = ReadLinkItems(files, "LINKTO.5");
  ASSERT_TRUE(items.ok());
  EXPECT_EQ(items.value[0], "C:\\BBS\\CALLINFO.BBS");
  EXPECT_EQ(items.value[6], "N,8,1");
  EXPECT_EQ(items.value[7], "\"5\"");
  // Only leading blanks are dropped; the trailing ones stay.
  EXPECT_EQ(items.value[8], "3  ");
  EXPECT_EQ(items.value[9], "1");
  EXPECT_EQ(items.value[11], "0");
}

TEST_F(LinkFileTest, SetupLoadAndSaveKeepsEveryValueOnItsLine) {
  LinkFile lines = kCallinfoDefaults;
  lines[0] = "C:\\MY,BBS\\\"X\"\\CALLINFO.BBS";
  lines[6] = "E,7,1";
  // A lone quote on the last line would swallow the line end if quotes were paired.
  lines[11] = "\"";
  files.files["LINKTO.BBS"] = fixtures::Lines(Lines(lines));
  const platform::FileResult<LinkFile> items = ReadLinkItems(files, "LINKTO.BBS");
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(WriteLinkFile(files, "LINKTO.6", items.value), platform::FileError::kNone);
  // The bytes can match exactly because none of these lines starts with a blank, which loading
  // would drop.
  EXPECT_EQ(files.files["LINKTO.6"], files.files["LINKTO.BBS"]);
}

TEST_F(LinkFileTest, SetupReadingFailures) {
  EXPECT_EQ(ReadLinkItems(files, "LINKTO.9").error, platform::FileError::kFileNotFound);
  files.failOnOpen["LINKTO.2.5"] = platform::FileError::kBadFileName;
  EXPECT_EQ(ReadLinkItems(files, "LINKTO.2.5").error, platform::FileError::kBadFileName);
  std::vector<std::string> eleven = Lines(kCallinfoDefaults);
  eleven.pop_back();
  files.files["LINKTO.BBS"] = fixtures::Lines(eleven);
  // A file that ends too early is an error of its own kind here, not a stage text as with
  // ReadLinkFile.
  EXPECT_EQ(ReadLinkItems(files, "LINKTO.BBS").error, platform::FileError::kFileError);
}

}  // namespace
