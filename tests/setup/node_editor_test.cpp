// SPDX-License-Identifier: MIT
// The node editor: entry, the page and its commands.
#include "setup/node_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/drop_file_formats.h"
#include "tests/setup/node_editor_fixture.h"

namespace setuptest {
namespace {

// Each test scripts a whole session in advance: Type queues lines, then Edit runs the entry prompt
// and the page until the editor returns or the program ends. Edit gives kReturned for a return to
// the menu and an exit status such as 130 for a stop. The screen is read only afterwards, so a
// test sees just what was last drawn. Results are checked in three places: screen cells, the
// in-memory LINKTO and SETUP files, and the current node in the setup state. Keys must be queued
// before Edit, because nothing can be typed while it runs.
TEST(NodeEditor, EntryScreenAsksForTheNode) {
  EditorFixture f;
  f.Type("100");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(1, 1),
            " Okay, now comes an important part, which you can skip if you just have");
  EXPECT_EQ(f.From(7, 1), " NATTER N1 or NATTER N18 and so on...");
  EXPECT_EQ(f.From(8, 1), "");
  EXPECT_EQ(f.From(13, 1), " of each node.");
  EXPECT_EQ(f.At(13, 2).foreground, 2);
  EXPECT_EQ(f.From(15, 1), "  View/Edit configuration of which existing Node? (0-99): 100");
  EXPECT_EQ(f.At(15, 3).foreground, 12);
}

TEST(NodeEditor, EntryAnswersOutOfRangeReturnToTheMenu) {
  // 1e3 belongs here because it has to count as 1000. Were reading to stop at the 1, the editor
  // would open node 1.
  for (const char* typed : {"100", "-1", "1234", "1e3"}) {
    SCOPED_TRACE(typed);
    EditorFixture f;
    f.Type(typed);
    EXPECT_EQ(f.Edit(), kReturned);
    EXPECT_EQ(f.From(1, 1).substr(0, 5), " Okay");  // no page drawn
  }
}

TEST(NodeEditor, PageShowsTheNineOptionsAtTheirEditColumns) {
  EditorFixture f;
  f.Type("");  // node 0
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(1, 1), "------- NODE 0 -------");
  EXPECT_EQ(f.At(1, 1).foreground, 14);
  EXPECT_EQ(f.At(1, 9).foreground, 10);
  EXPECT_EQ(f.At(1, 16).foreground, 14);
  struct Option {
    int row;
    std::string label;
    int column;
    std::string value;
  };
  const Option options[] = {
      {3, " 1) Full Path to Natterboard Directory:", 5, "C:\\NATTER\\"},
      {5, " 2) Name of DROP file: ", 24, "CALLINFO.BBS"},
      {6, " 3) Path to the DROP file:", 5, "C:\\BBS\\"},
      {8, " 4) Modem Setup (such as N81, E71, etc...): ", 45, "E71"},
      {9, " 5) Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): ", 55, "2"},
      {10, "6) IRQ for this node (0=default for the port): ", 48, "5"},
      {11, "7) Com Port Locked or Speed pre-set? (1=Yes, 0=No): ", 53, "0"},
      {12, "8) Release Vectors upon Exit (1=Yes, 0=No) Note: Probably YES: ", 64, "9"},
      {13, "9) FOSSIL driver will be in use? (1=Yes, 0=No): ", 49, "1"},
  };
  for (const Option& o : options) {
    SCOPED_TRACE(o.label);
    EXPECT_EQ(f.Row(o.row).substr(0, o.label.size()), o.label);
    EXPECT_EQ(f.At(o.row, 2).foreground, 9);
    // A value in column 5 stands on the row below its label, since the label fills its own row.
    // Option 1 has its label on row 3 and its path on row 4; option 2 keeps both on row 5, with
    // the value from column 24.
    const int valueRow = o.column == 5 ? o.row + 1 : o.row;
    // From runs to the end of the row, so this also fails if anything is left standing behind the
    // value.
    EXPECT_EQ(f.From(valueRow, o.column), o.value);
    EXPECT_EQ(f.At(valueRow, o.column).foreground, 10);
  }
  EXPECT_EQ(f.From(14, 1), "");
  EXPECT_EQ(f.From(21, 1),
            "1-9 = Change Option, S = Save as Node#, L = Load existing Node# Q = Quit/Abort");
  EXPECT_EQ(f.At(21, 1).foreground, 15);
  EXPECT_EQ(f.At(21, 5).foreground, 10);
  EXPECT_EQ(f.From(23, 1), " -==> Q");
  EXPECT_EQ(f.At(23, 2).foreground, 14);
}

TEST(NodeEditor, SavesNodeZeroAsOtherNodes) {
  for (const char* node : {"1", "18"}) {
    SCOPED_TRACE(node);
    EditorFixture f;
    f.Type("0");
    f.Type("s");
    f.Type(node);
    f.Type("Q");
    ASSERT_EQ(f.Edit(), kReturned);
    EXPECT_EQ(f.File(std::string("LINKTO.") + node), Lines(kNodeZeroLink));
    // Records 2 to 5 of an 80-byte file read as zero bytes and go back so.
    EXPECT_EQ(f.File(std::string("SETUP.") + node), Record("C:\\NATTER\\") + ZeroRecords(4));
    // The page comes back under the number just saved to, so a save also makes that node the
    // current one.
    EXPECT_EQ(f.From(1, 1), std::string("------- NODE ") + node + " -------");
    EXPECT_EQ(f.setup.state.currentNode, std::stoi(node));
  }
}

TEST(NodeEditor, SavePromptAsksWhichNode) {
  EditorFixture f;
  f.Type("");
  f.Type("S");
  // The queued keys are due at once and the stop comes a second later. The editor is then still
  // waiting at the save prompt, which keeps the prompt on the screen for the checks below.
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  ASSERT_EQ(f.Edit(), 130);
  EXPECT_EQ(f.From(23, 1), "Save this information as which Node? (0-99) <enter> alone = cancel:");
  EXPECT_EQ(f.At(23, 1).foreground, 13);
}

// SETUP.CFG is node 0's file. A save copies its first five records over those of the target and
// leaves the rest of the target alone: "six" is not carried over and "stays" survives.
TEST(NodeEditor, SaveWritesFiveRecordsAndKeepsThoseBeyond) {
  EditorFixture f;
  const std::string five =
      Record("C:\\NATTER\\") + Record("two") + Record("three") + Record("four") + Record("five");
  f.File("SETUP.CFG") = five + Record("six");
  f.File("SETUP.3") =
      Record("x") + Record("") + Record("") + Record("") + Record("") + Record("stays");
  f.Type("");
  f.Type("S");
  f.Type("3");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.File("SETUP.3"), five + Record("stays"));
}

TEST(NodeEditor, CancelledSavesWriteNothingAndStayOnThePage) {
  // Text without a number cancels here, while at the entry prompt it selects node 0.
  for (const char* typed : {"", "100", "-1", "abc"}) {
    SCOPED_TRACE(typed);
    EditorFixture f;
    f.Type("");
    f.Type("S");
    f.Type(typed);
    f.Type("S");
    f.Type("7");  // the page is still there: this save goes through
    f.Type("Q");
    ASSERT_EQ(f.Edit(), kReturned);
    // Each node has two files, so a cancelled save that created files for another node would raise
    // the count above four.
    EXPECT_EQ(f.fake.files.files.size(), 4u);  // node 0 and node 7
    EXPECT_TRUE(f.HasFile("LINKTO.7"));
  }
}

TEST(NodeEditor, EnterAloneOrNoNumberSelectsNodeZero) {
  for (const char* typed : {"", "x"}) {
    SCOPED_TRACE(typed);
    EditorFixture f;
    f.Type(typed);
    f.Type("Q");
    ASSERT_EQ(f.Edit(), kReturned);
    EXPECT_EQ(f.From(1, 1), "------- NODE 0 -------");
    EXPECT_EQ(f.From(5, 24), "CALLINFO.BBS");
  }
}

TEST(NodeEditor, LoadCommandShowsAnotherNode) {
  EditorFixture f;
  std::vector<std::string> nodeThree = kNodeZeroLink;
  // The first link line holds directory and file name together. The page splits it, which is why
  // row 7 shows only D:\WC\.
  nodeThree[0] = "D:\\WC\\CALLINFO.BBS";
  nodeThree[6] = "N82";
  f.File("LINKTO.3") = Lines(nodeThree);
  f.File("SETUP.3") = Record("D:\\WC\\DATA\\");
  f.Type("");
  f.Type("l");
  f.Type("3");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(1, 1), "------- NODE 3 -------");
  EXPECT_EQ(f.From(7, 5), "D:\\WC\\");
  EXPECT_EQ(f.From(4, 5), "D:\\WC\\DATA\\");
  EXPECT_EQ(f.From(8, 45), "N82");
  EXPECT_EQ(f.setup.state.currentNode, 3);
}

TEST(NodeEditor, CommandsThatLeaveOrAreIgnored) {
  struct Case {
    std::vector<std::string> typed;  // after the entry prompt
    bool leaves;                     // returns to the menu before the final save
  };
  const Case cases[] = {
      {{""}, true},      {{"q"}, true},        {{"Z"}, true},
      {{"-1"}, true},    {{"L", "100"}, true}, {{"L", "-1"}, true},
      {{"1234"}, false}, {{"1.5"}, false},     {{"SAVE"}, false},
  };
  // The same save to node 7 follows each command. If the command left the page, those keys are
  // never read and LINKTO.7 does not appear; if it was ignored, the save goes through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0]);
    EditorFixture f;
    f.Type("0");
    for (const std::string& line : c.typed) f.Type(line);
    f.Type("S");
    f.Type("7");
    f.Type("Q");
    ASSERT_EQ(f.Edit(), kReturned);
    EXPECT_EQ(f.HasFile("LINKTO.7"), !c.leaves);
  }
}

TEST(NodeEditor, EditingAnOptionReplacesItsValueOrKeepsItOnEnter) {
  EditorFixture f;
  f.Type("");
  f.Type("4");
  f.Type("");  // Enter alone keeps E71
  f.Type("5");
  f.Type("0");  // handshaking
  f.Type("6");
  f.Type("3");  // IRQ
  f.Type("1");
  f.Type("/srv/natter/");
  f.Type("S");
  f.Type("2");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  std::vector<std::string> expected = kNodeZeroLink;
  // The link file stores these two in the opposite order to the page: the IRQ (option 6) at index
  // 7, then handshaking (option 5) at index 8.
  expected[7] = "3";
  expected[8] = "0";
  EXPECT_EQ(f.File("LINKTO.2"), Lines(expected));
  EXPECT_EQ(f.File("SETUP.2").substr(0, 80), Record("/srv/natter/"));
}

TEST(NodeEditor, TypedValueStandsOverTheOldOneAtItsEditCursor) {
  EditorFixture f;
  f.Type("");
  f.Type("9");
  // Keys sends no Enter, so the value is still being typed when the stop arrives. The 0 covers the
  // old 1 in column 49, in colour 12 instead of the 10 of a stored value.
  f.Keys({"0"});
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  ASSERT_EQ(f.Edit(), 130);
  EXPECT_EQ(f.At(13, 49).character, '0');
  EXPECT_EQ(f.At(13, 49).foreground, 12);
}

TEST(NodeEditor, ChangingTheDropFileNameAppliesThatFormatsMaps) {
  EditorFixture f;
  f.Type("");
  f.Type("2");
  f.Type("door.sys");
  f.Type("S");
  f.Type("4");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  std::vector<std::string> expected = kNodeZeroLink;
  expected[0] = "C:\\BBS\\door.sys";
  const DropFileFormat& gap = kDropFileFormats[3];
  // The five field maps fill the link lines right after the drop file path, indexes 1 to 5. The
  // lines from index 6 on must keep node 0's values.
  for (std::size_t i = 0; i < 5; ++i) expected[1 + i] = std::string(gap.fieldMaps[i]);
  EXPECT_EQ(f.File("LINKTO.4"), Lines(expected));
}

}  // namespace
}  // namespace setuptest
