// SPDX-License-Identifier: MIT
// The LINKTO.BBS Creation Menu: its screen, the file it writes and the
// questions it asks.
#include "setup/link_file_menu.h"

#include <gtest/gtest.h>

#include "setup/screen_routines.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// Plays whole sessions of the link file menu and checks what they leave behind. A test queues its
// keys first and then runs the menu on fakes to its end, so that status, screen cells and
// LINKTO.BBS can be compared. The written file has twelve lines: the drop file's location, five
// field maps and six serial answers. Some tests call AskDirectory on its own, as its answer
// becomes the front of the first line. The old content here is planted where a run has to keep or
// replace an existing file.
const std::string kOldLink =
    Lines({"OLD", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});

// Chooses a format, types the directory answer and the six serial answers,
// then an Enter after the confirmation.
void ScriptCreation(SetupFixture& f, const std::string& formatKey, const std::string& directory,
                    const std::vector<std::string>& serial = {"", "", "", "", "", ""}) {
  // The order is that of the questions; a key out of place would answer the wrong one. The
  // directory has to be empty or end in a slash or backslash, because no key is queued here for
  // the Y/N question that AskDirectory puts otherwise.
  f.fake.Key(formatKey);
  f.Type(directory);
  for (const std::string& answer : serial) f.Type(answer);
  f.fake.Key(kEnter, 1);
}

TEST(LinkFileMenu, DrawsItsScreen) {
  SetupFixture f;
  f.fake.console.SetForeground(13);  // the colour the main menu's marker left
  f.fake.Key(kEsc);
  ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
  EXPECT_EQ(f.From(3, 1), CenterText("Natterboard"));
  EXPECT_EQ(f.At(3, 35).foreground, 13);
  EXPECT_EQ(f.From(4, 1), CenterText("LINKTO.BBS Creation Menu"));
  EXPECT_EQ(f.At(4, 30).foreground, 14);
  EXPECT_EQ(f.At(5, 20).foreground, 6);
  EXPECT_EQ(f.From(6, 1), "");
  EXPECT_EQ(f.From(7, 1),
            CenterText("If your door file format is listed here, you will not need to worry"));
  EXPECT_EQ(f.From(8, 1),
            CenterText("about the format of the LINKTO.BBS file.  This will be done for you."));
  EXPECT_EQ(f.At(8, 20).foreground, 9);
  const char* items[] = {"(A) Link to WILDCAT door (Callinfo.Bbs)",
                         "(B) Link to WWIV door (Chain.Txt)",
                         "(C) Link to RBBS door (Dorinfo1.Def)", "(D) Link to Gap door (Door.Sys)",
                         "(E) Link to DOOR32.SYS (32-bit and socket doors)"};
  // The items start in column 19, so column 20 is the letter in brackets and column 24 lies inside
  // the words.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(items[i]);
    EXPECT_EQ(f.From(11 + i, 19), items[i]);
    EXPECT_EQ(f.At(11 + i, 20).foreground, 12);
    EXPECT_EQ(f.At(11 + i, 24).foreground, 10);
  }
  EXPECT_EQ(f.At(11, 17).character, '$');
}

TEST(LinkFileMenu, Door32ByLetterOrF11WritesItsMaps) {
  const std::vector<std::string> door32 = {
      "C:\\NATTER\\DOOR32.SYS", "07 01 25", "01 01 01", "09 01 06", "10 01 01 1",
      "03 01 07", "N81", "0", "3", "1", "1", "0"};
  // F11 has to pick the fifth item just as its letter does. With a fresh fixture for each key, a
  // file written for one cannot satisfy the next.
  for (const std::string& key : {std::string("E"), std::string("e"), FunctionKey(11)}) {
    SCOPED_TRACE(key);
    SetupFixture f;
    ScriptCreation(f, key, "");
    ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
    EXPECT_EQ(f.File("LINKTO.BBS"), Lines(door32));
  }
}

TEST(LinkFileMenu, EscLeavesAnExistingFileUntouched) {
  SetupFixture f;
  f.File("LINKTO.BBS") = kOldLink;
  f.fake.Key(kEsc);
  ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
  EXPECT_EQ(f.File("LINKTO.BBS"), kOldLink);
}

TEST(LinkFileMenu, AllDefaultsForWildcatGiveTheHundredByteFile) {
  SetupFixture f;
  f.File("LINKTO.BBS") = kOldLink;
  ScriptCreation(f, "a", "");
  ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
  const std::string expected =
      Lines({"C:\\NATTER\\CALLINFO.BBS", "01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR",
             "31 01 08", "N81", "0", "3", "1", "1", "0"});
  // With CR LF after each line: 24 for the location, 10 + 10 + 10 + 16 + 10 for the maps, 5 for
  // N81 and 3 for each of the five digits, so 24 + 56 + 5 + 15 = 100.
  EXPECT_EQ(expected.size(), 100u);
  EXPECT_EQ(f.File("LINKTO.BBS"), expected);
  EXPECT_TRUE(f.fake.keyboard.keys.empty());
}

TEST(LinkFileMenu, EachFormatWritesItsNameAndMaps) {
  for (const DropFileFormat& format : kDropFileFormats) {
    SCOPED_TRACE(format.dropFileName);
    SetupFixture f;
    // In a label like "(A) ..." index 1 is the letter, which serves as the key. Among the answers,
    // the lone blank must be saved as a blank and not turned into the default, and 1,2 must stay
    // on one line.
    ScriptCreation(f, std::string(1, format.label[1]), "/srv/bbs/",
                   {"e71", "5", "2", "0", " ", "1,2"});
    ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
    std::vector<std::string> lines{"/srv/bbs/" + std::string(format.dropFileName)};
    for (std::string_view map : format.fieldMaps) lines.emplace_back(map);
    for (const char* answer : {"e71", "5", "2", "0", " ", "1,2"}) lines.emplace_back(answer);
    EXPECT_EQ(f.File("LINKTO.BBS"), Lines(lines));
  }
}

TEST(LinkFileMenu, AsksEachQuestionWithItsDefaultInItsColours) {
  SetupFixture f;
  ScriptCreation(f, "c", "");
  ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += f.Row(row);
  for (const char* text :
       {"Path to Drop File DORINFO1.DEF [C:\\NATTER\\]: ",
        "     Modem Setup: Express in Parity,Databits,StopBits order",
        "Your Modem SETUP? [N81]: ", "Your IRQ (0 is default, or 2 through 7) [0]: ",
        "Handshaking: 0=None, 1=XON/XOFF, 2=RTS/CTS, 3=Both [3]: ",
        "Locked Com Port? 0=NO, 1=YES [1]: ", "Release Vectors upon Exit? 1=Yes, 0=No [1]: ",
        "                  If Wendlevox refuses to use your Fossil, or if you",
        "FOSSIL driver in use? 0=NO, 1=YES [0]: ",
        "       A new LINKTO.BBS has now been created."}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text;
  }
  // The FOSSIL question: cyan text, the default in light cyan.
  const std::size_t at = screen.find("FOSSIL driver in use?");
  // Rows are 80 characters long and were joined without a separator, so offset 1840, for example,
  // is row 1840 / 80 + 1 = 24, column 1.
  const int row = static_cast<int>(at / 80) + 1;
  const int column = static_cast<int>(at % 80) + 1;
  EXPECT_EQ(f.At(row, column).foreground, 3);
  EXPECT_EQ(f.At(row, column + 35).foreground, 11);  // the 0 in brackets
  EXPECT_EQ(f.At(row - 1, 10).foreground, 12);       // its help line
}

TEST(LinkFileMenu, QuestionsStartOnRow19) {
  SetupFixture f;
  f.fake.Key("d");
  // The stop falls while the path question waits for its answer, which leaves row 19 as it was
  // printed and gives the status 130.
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  ASSERT_EQ(f.Run(LinkFileMenu), 130);
  EXPECT_EQ(f.From(19, 1), "Path to Drop File DOOR.SYS [C:\\NATTER\\]:");
}

TEST(AskDirectory, OffersTheTrailingBackslash) {
  struct Case {
    std::string typed;
    std::vector<std::string> keys;  // at the backslash question
    std::string expected;
  };
  // Y and y add the backslash, n declines, and other keys are swallowed while the question stays
  // open. A path that ends in either slash is not asked about, and an empty answer takes the
  // default, which has its backslash already.
  const Case cases[] = {
      {"C:\\BBS", {"Y"}, "C:\\BBS\\"},
      {"C:\\BBS", {"n"}, "C:\\BBS"},
      {"C:\\BBS", {"x", kEnter, kUp, " ", "y"}, "C:\\BBS\\"},
      {"C:\\BBS\\", {}, "C:\\BBS\\"},
      {"/srv/bbs/", {}, "/srv/bbs/"},
      {"", {}, "C:\\NATTER\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetupFixture f;
    f.Type(c.typed);
    for (const std::string& key : c.keys) f.fake.Key(key);
    EXPECT_EQ(AskDirectory(f.setup, "Where"), c.expected);
    EXPECT_TRUE(f.fake.keyboard.keys.empty());
  }
}

TEST(AskDirectory, BackslashQuestionShowsItsPromptButNotTheKey) {
  SetupFixture f;
  f.fake.console.SetCursor(19, 1);
  f.Type("C:\\BBS");
  f.Keys({"x", "N"});
  ASSERT_EQ(AskDirectory(f.setup, "Path"), "C:\\BBS");
  // The row must end at (Y/N): neither the refused x nor the accepted N is echoed. Column 2 lies
  // in the dashes, 8 is the P of Paths and 66 the slash between Y and N.
  EXPECT_EQ(f.From(20, 1), " -=-=- Paths almost always end with a '\\' symbol.  Add it now? (Y/N)");
  EXPECT_EQ(f.At(20, 2).foreground, 4);
  EXPECT_EQ(f.At(20, 8).foreground, 12);
  EXPECT_EQ(f.At(20, 66).foreground, 14);
}

TEST(LinkFileMenu, AnswerNGluesTheNameToThePath) {
  SetupFixture f;
  f.fake.Key("a");
  f.Type("C:\\BBS");
  f.fake.Key("N");
  for (int i = 0; i < 6; ++i) f.Type("");
  f.fake.Key(kEnter, 1);
  ASSERT_EQ(f.Run(LinkFileMenu), kReturned);
  // 6 characters of path, 12 of name and CR LF make the 20 compared.
  EXPECT_EQ(f.File("LINKTO.BBS").substr(0, 20), "C:\\BBSCALLINFO.BBS\r\n");
}

TEST(LinkFileMenu, AStopHalfwayKeepsTheOldFileByteForByte) {
  SetupFixture f;
  f.File("LINKTO.BBS") = kOldLink;
  f.fake.Key("b");
  f.Type("C:\\WWIV\\");
  f.Type("E71");
  // Two of the seven questions are answered when the stop comes. The old bytes can only survive if
  // the menu leaves the file alone until it has the remaining answers.
  f.fake.waiter.stopAt = f.fake.clock.now + 1;
  EXPECT_EQ(f.Run(LinkFileMenu), 130);
  EXPECT_EQ(f.File("LINKTO.BBS"), kOldLink);
}

TEST(LinkFileMenu, AFileThatCannotBeWrittenStopsTheUtility) {
  SetupFixture f;
  f.fake.files.failOnWrite["LINKTO.BBS"] = platform::FileError::kAccessDenied;
  ScriptCreation(f, "a", "");
  EXPECT_EQ(f.Run(LinkFileMenu), 1);
  // After the message the cursor stands on the next row, hence Row() - 1.
  EXPECT_EQ(f.From(f.fake.console.Row() - 1, 1), "Access denied");
  EXPECT_FALSE(f.HasFile("LINKTO.BBS"));
}

}  // namespace
}  // namespace setuptest
