// SPDX-License-Identifier: MIT
#include "common/link_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/wall_file.h"
#include "tests/fakes/fake_host.h"

namespace {

// The text holds all 256 byte values, among them the tab, CR and LF that divide fields and lines
// and the backslash that starts an escape. Each must be written escaped and restored on reading.
TEST(Journal, EveryByteOfAnEntryComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const JournalEntry entry{'9', "Ann\tLee\\", all};
  const Text line = JournalLine(entry);
  EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << "only the line end holds CR or LF";
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << "the fields hold no tab";
  // The second entry shows that the first one's line end is still found after all those bytes.
  const auto back = ParseJournal(line + JournalLine({'1', "B", "two"}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].action, '9');
  EXPECT_EQ(back[0].name, entry.name);
  EXPECT_EQ(back[0].text, entry.text);
  EXPECT_EQ(back[1].text, "two");
}

TEST(Journal, TheVisitsTimeIsAFourthFieldThatOlderLinesLack) {
  const JournalEntry entry{'3', "Ann", "hi", "2026-12-22T07:24:37+01:00"};
  EXPECT_EQ(JournalLine(entry), "3\tAnn\thi\t2026-12-22T07:24:37+01:00\r\n");
  // An empty time is left out together with its tab, so the line has the same three fields as an
  // older one.
  EXPECT_EQ(JournalLine({'3', "Ann", "hi"}), "3\tAnn\thi\r\n");
  // Of the four lines two are dropped: the one with five fields and the one whose fourth field is
  // present but empty. AppendToJournal relies on the latter to void a cut line.
  const auto back = ParseJournal(JournalLine(entry) + "4\tBo\told door\r\n" +
                                 "5\tCy\ttoo\tmany\tfields\r\n" + "6\tDi\tempty time\t\r\n");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].time, entry.time);
  EXPECT_EQ(back[0].text, "hi");
  EXPECT_EQ(back[1].text, "old door");
  EXPECT_EQ(back[1].time, "");
}

TEST(Journal, MalformedAndCutLinesAreLeftOut) {
  // Each bad line breaks one rule: action 0, a missing second tab, an escape with one hex digit,
  // no line end. The good line ends in a bare LF, which is enough.
  const auto entries = ParseJournal(
      "0\tzero\tbad action\r\n"
      "1\tno second tab\r\n"
      "2\tA\tbad \\x4\r\n"
      "3\tB\tgood\n"
      "4\tC\tcut short");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "B");
}

TEST(Journal, AppendKeepsACutLineApart) {
  fakes::FakeFileSystem files;
  files.files["J"] = "1\tA\tcut";
  ASSERT_EQ(AppendToJournal(files, "J", {'2', "B", "next"}), platform::FileError::kNone);
  // The cut line is closed with a tab as well as CR LF. The empty fourth field makes the parser
  // reject it; with a line end alone, "cut" would pass as a complete entry.
  EXPECT_EQ(files.files["J"], "1\tA\tcut\t\r\n2\tB\tnext\r\n");
  // The file now ends with a line end, so this append adds its own line and nothing else.
  ASSERT_EQ(AppendToJournal(files, "J", {'3', "C", "last"}), platform::FileError::kNone);
  const auto entries = ParseJournal(files.files["J"]);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "next");
}

TEST(Journal, LinesKeepTheirPlaceAndKind) {
  const std::string bytes = "#00000001.pkt\r\n1\tA\tone\r\nnoise\r\n2\tB\ttwo\r\n3\tC\tcut";
  const auto lines = ParseJournalLines(bytes);
  ASSERT_EQ(lines.size(), 5u);
  using Kind = JournalSpan::Kind;
  const Kind kinds[] = {Kind::kMarker, Kind::kEntry, Kind::kOther, Kind::kEntry, Kind::kOther};
  // Each span must begin where the last one ended, line ends included. The marker takes bytes 0 to
  // 14, so the first entry begins at 15. A caller can thus cut the bytes at any span without
  // losing some.
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].kind, kinds[i]);
    EXPECT_EQ(lines[i].begin, at) << "the lines cover the bytes in order";
    at = lines[i].end;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(lines[3].entry.name, "B");
  EXPECT_EQ(bytes.substr(0, lines[0].end), JournalMarker("00000001.pkt"));
}

TEST(Journal, PendingExportAsNatlinkOutHoldsIt) {
  // The layout is the name, the length of the taken journal bytes, those bytes, then the packet.
  // The 9 counts "1", tab, "A", tab, "one", CR and LF; what follows is the packet.
  const auto pending = ParsePendingExport("0000abcd.pkt\n9\n1\tA\tone\r\nPACKET");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->name, "0000abcd.pkt");
  EXPECT_EQ(pending->taken, "1\tA\tone\r\n");
  EXPECT_EQ(pending->bytes, "PACKET");
  // Empty input is valid and means that nothing is pending, shown by the empty name.
  ASSERT_TRUE(ParsePendingExport(""));
  EXPECT_TRUE(ParsePendingExport("")->name.empty());
  // In turn: no line end after the name, no length, a length that is no number, and a length of 99
  // with only five bytes behind it.
  for (const char* damaged : {"name", "name\n", "name\nx\n", "name\n99\nshort"}) {
    EXPECT_FALSE(ParsePendingExport(damaged)) << damaged;
  }
}

TEST(WallUpdate, ARewriteWritesOnlyWhenItSaysSo) {
  fakes::FakeFileSystem files;
  files.files["W"] = std::string(1280, 'a') + "past the sixteenth";
  // The rewrite changes the text it is handed but returns false, so the stored file must keep its
  // first byte.
  const WallRewrite keep = [](Text& wall) -> platform::FileResult<bool> {
    wall[0] = 'x';
    return {false};
  };
  ASSERT_EQ(RewriteWall(files, "W", keep), platform::FileError::kNone);
  EXPECT_EQ(files.files["W"][0], 'a');
  const WallRewrite change = [](Text& wall) -> platform::FileResult<bool> {
    wall[0] = 'x';
    return {true};
  };
  ASSERT_EQ(RewriteWall(files, "W", change), platform::FileError::kNone);
  // Only the first 1280 bytes, sixteen lines of 80, are open to the rewrite; what stands behind
  // them is kept.
  EXPECT_EQ(files.files["W"], "x" + std::string(1279, 'a') + "past the sixteenth");
  // An error outweighs the true beside it: nothing is written and the error is passed on.
  const WallRewrite fail = [](Text& wall) -> platform::FileResult<bool> {
    wall[0] = 'y';
    return {true, platform::FileError::kDiskFull};
  };
  EXPECT_EQ(RewriteWall(files, "W", fail), platform::FileError::kDiskFull);
  EXPECT_EQ(files.files["W"][0], 'x');
}

TEST(WallUpdate, SeveralEntriesInOneWriteAndTheHeadingsAction) {
  fakes::FakeFileSystem files;
  std::vector<WallEntry> entries;
  // An entry takes two wall lines, so nine need eighteen where sixteen fit, and the oldest pair
  // must go.
  for (int i = 0; i < 9; ++i) entries.push_back({"h" + std::to_string(i), "t" + std::to_string(i)});
  int calls = 0;
  ASSERT_EQ(UpdateWall(files, "W", entries,
                       [&] {
                         ++calls;
                         return platform::FileError::kNone;
                       }),
            platform::FileError::kNone);
  // The callback runs once for the whole batch, not once per entry.
  EXPECT_EQ(calls, 1);
  const std::string& wall = files.files["W"];
  ASSERT_EQ(wall.size(), 1280u);
  EXPECT_EQ(wall.substr(0, 2), "h1");   // the first of nine was pushed out
  // The last wall line starts at 15 × 80 = 1200, and the text there follows a colour code.
  EXPECT_EQ(wall.substr(1200, 4), "`0t8");
  // A single lock request covers all nine entries, so no other node can write between them.
  EXPECT_EQ(files.lockRequests, std::vector<std::string>{"X W"});
  EXPECT_EQ(ActionOfHeading("`%Ann `4screams"), '9');
  EXPECT_EQ(ActionOfHeading("`%Ann `%says"), '1');
  // Without the blank before the colour code the verb is not recognised, and 0 stands for no
  // action.
  EXPECT_EQ(ActionOfHeading("`%Ann`%says"), 0);
  EXPECT_EQ(ActionOfHeading("says"), 0);
}

}  // namespace
