// SPDX-License-Identifier: MIT
// The LINKTO.BBS Creation Menu of the built utility: its screens, its
// questions, the bytes it writes, and an interrupt in the middle of it.
#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

// Walks the built utility through its link file menu and compares screens, colours and written
// bytes with the tables below. OpenFormat goes from the main menu to the path question, the tests
// answer that and the six serial questions, and AwaitCreated checks the closing message. The
// helpers use ASSERT, which leaves only the helper, so the tests ask HasFatalFailure after them.
// The tables drive both the keys sent and the results expected, so a changed prompt or mapping has
// to be changed there.
constexpr int kQuestionRow = 19;

// `maps` holds the five link-file lines that follow the drop file's location. The keys mix lower
// and upper case, so both kinds of letter are tried at the menu.
struct Format {
  const char* key;
  const char* menuText;
  const char* dropFileName;
  std::vector<std::string> maps;
};

// The order is that of the menu: ExpectLinkMenu pairs entry 0 with (A) on row 11 and entry 4 with
// (E) on row 15. Tests also pick entries by index, 0 for CALLINFO.BBS and 3 for DOOR.SYS.
const Format kFormats[] = {
    {"a",
     " Link to WILDCAT door (Callinfo.Bbs)",
     "CALLINFO.BBS",
     {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}},
    {"b",
     " Link to WWIV door (Chain.Txt)",
     "CHAIN.TXT",
     {"02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07"}},
    {"C",
     " Link to RBBS door (Dorinfo1.Def)",
     "DORINFO1.DEF",
     {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}},
    {"D",
     " Link to Gap door (Door.Sys)",
     "DOOR.SYS",
     {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}},
    {"e",
     " Link to DOOR32.SYS (32-bit and socket doors)",
     "DOOR32.SYS",
     {"07 01 25", "01 01 01", "09 01 06", "10 01 01 1", "03 01 07"}},
};

// The questions after the path, each under its help lines, as the screen
// shows them once answered with Enter.
const std::vector<std::string> kSerialRows = {
    "     Modem Setup: Express in Parity,Databits,StopBits order",
    "Your Modem SETUP? [N81]:",
    "             IRQ: If your IRQ is standard for the port, (0) will work",
    "Your IRQ (0 is default, or 2 through 7) [0]:",
    "     Handshaking: if the default (3) causes trouble, try other values",
    "Handshaking: 0=None, 1=XON/XOFF, 2=RTS/CTS, 3=Both [3]:",
    "     Locked Port: Select (1) if your Com Port is locked, (0) otherwise",
    "Locked Com Port? 0=NO, 1=YES [1]:",
    "  Vectors: Choose (1) right now.  DO NOT choose 0 unless nothing else works",
    "Release Vectors upon Exit? 1=Yes, 0=No [1]:",
    "          Fossil: Choose (1) if a Fossil driver will be in use",
    "                  If Wendlevox refuses to use your Fossil, or if you",
    "        have lockup-problems, try changing this value to (0)",
    "FOSSIL driver in use? 0=NO, 1=YES [0]:",
};

const std::string kBackslashQuestion =
    " -=-=- Paths almost always end with a '\\' symbol.  Add it now? (Y/N)";
const std::string kCreated = "       A new LINKTO.BBS has now been created.";

void ExpectLinkMenu(const ScreenGrid& shown) {
  EXPECT_EQ(shown.Row(3), Centred("Natterboard"));
  ExpectText(shown, 4, 1, Centred("LINKTO.BBS Creation Menu"), pc::kYellow);
  ExpectText(shown, 5, 1, Centred("Use the UP and DOWN arrows to select and press [enter]"),
             pc::kBrown);
  EXPECT_EQ(shown.Row(6), "");
  ExpectText(shown, 7, 1,
             Centred("If your door file format is listed here, you will not need to worry"),
             pc::kLightBlue);
  ExpectText(shown, 8, 1,
             Centred("about the format of the LINKTO.BBS file.  This will be done for you."),
             pc::kLightBlue);
  EXPECT_EQ(shown.Row(9), "");
  EXPECT_EQ(shown.Row(10), "");
  // Bracket, letter and text are checked apart because their colours differ. For i = 1 this is row
  // 12, with "(" in column 19, "B" in 20, ")" in 21 and the text from 22.
  for (int i = 0; i < 5; ++i) {
    const int row = 11 + i;
    ExpectText(shown, row, 19, "(", pc::kWhite);
    ExpectText(shown, row, 20, std::string(1, static_cast<char>('A' + i)), pc::kLightRed);
    ExpectText(shown, row, 21, ")", pc::kWhite);
    ExpectText(shown, row, 22, kFormats[i].menuText, pc::kLightGreen);
  }
  // The selection mark stands on the first entry when the menu opens, two columns left of its
  // bracket.
  EXPECT_EQ(shown.At(11, 17).glyph, "$");
}

// The path question of `format` as it stands on row 19, in its colours.
void ExpectPathQuestion(const ScreenGrid& shown, const Format& format) {
  const std::string question = std::string("Path to Drop File ") + format.dropFileName + " [";
  ExpectText(shown, kQuestionRow, 1, question, pc::kCyan);
  // Columns count from 1. For CALLINFO.BBS the question is 32 characters long, so the default
  // starts in column 33 and, being 10 characters, is followed by "]: " in column 43.
  const int defaultColumn = static_cast<int>(question.size()) + 1;
  ExpectText(shown, kQuestionRow, defaultColumn, "C:\\NATTER\\", pc::kLightCyan);
  ExpectText(shown, kQuestionRow, defaultColumn + 10, "]: ", pc::kCyan);
}

class LinkFileCreation : public SetupE2eTest {
 protected:
  // From the main menu to the path question of `format`.
  void OpenFormat(const Format& format) {
    ASSERT_TRUE(AwaitMainMenu());
    Type("b");
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(AwaitRow(4, Centred("LINKTO.BBS Creation Menu"), &shown));
    // Row 4 may be on the screen before the entries are painted, so the first entry is awaited too
    // before the menu is checked.
    ASSERT_TRUE(AwaitRow(11, std::string(16, ' ') + "$ (A)" + kFormats[0].menuText, &shown));
    ExpectLinkMenu(shown);
    Type(format.key);
    ASSERT_TRUE(AwaitQuestion(
        kQuestionRow,
        std::string("Path to Drop File ") + format.dropFileName + " [C:\\NATTER\\]:", &shown));
    ExpectPathQuestion(shown, format);
  }
  // Waits for the closing message; `shown` gets the screen.
  void AwaitCreated(ScreenGrid* shown) {
    // The prompt stands one row below the kCreated line, so waiting for it lets the message above
    // arrive first.
    ASSERT_TRUE(Await("Press <enter> to continue", shown));
    const int row = shown->FindRow(kCreated);
    ASSERT_GT(row, 0) << shown->Dump();
    ExpectText(*shown, row, 1, kCreated, pc::kYellow);
    ExpectText(*shown, row + 1, 1, Centred("Press <enter> to continue"), pc::kLightRed);
  }
};

TEST_F(LinkFileCreation, EachFormatWithEveryDefault) {
  // One run of the utility serves all formats; the Enter at the end of each pass leads back to the
  // main menu, where OpenFormat begins.
  Start();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.dropFileName);
    OpenFormat(format);
    if (HasFatalFailure()) return;
    // The path question and the six serial questions, each answered with its default.
    Enters(7);
    ScreenGrid shown(25, 80);
    AwaitCreated(&shown);
    if (HasFatalFailure()) return;
    // The whole dialogue, every help line with its leading blanks.
    const int first = shown.FindRow("Path to Drop File ");
    // Later rows are counted from `first`, as the dialogue may have scrolled. The 14 rows of
    // kSerialRows follow it directly, and kCreated comes 15 rows below it.
    ASSERT_GT(first, 0) << shown.Dump();
    EXPECT_EQ(shown.Row(first),
              std::string("Path to Drop File ") + format.dropFileName + " [C:\\NATTER\\]:");
    for (std::size_t i = 0; i < kSerialRows.size(); ++i) {
      EXPECT_EQ(shown.Row(first + 1 + static_cast<int>(i)), kSerialRows[i]);
    }
    EXPECT_EQ(shown.Row(first + 1 + static_cast<int>(kSerialRows.size())), kCreated);

    const std::string bytes = dir_.Read("LINKTO.BBS");
    EXPECT_EQ(bytes, Lines(DefaultLinkLines(std::string("C:\\NATTER\\") + format.dropFileName,
                                                format.maps)));
    // The key is made a std::string because comparing two char pointers would compare addresses.
    // The size, counting CR LF on each line: 24 for the location, 56 for the five maps and 20 for
    // the six serial answers, 100 in all.
    if (format.key == std::string("a")) {
      EXPECT_EQ(bytes.size(), 100u);
    }
    Press("Enter");
  }
  ASSERT_TRUE(AwaitMainMenu());
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  // The formats share one link file, so five passes still leave a single file.
  EXPECT_EQ(dir_.Snapshot().size(), 1u) << "LINKTO.BBS alone";
}

TEST_F(LinkFileCreation, TheBackslashIsOfferedForAPathWithoutOne) {
  struct Case {
    const char* typed;
    const char* answer;  // empty: the question must not come
    const char* location;
  };
  // With "n" the file name is joined to the path as typed, giving C:\BBSCALLINFO.BBS. A closing
  // forward slash counts as a separator as well, so the third path brings no question.
  const Case cases[] = {
      {"C:\\BBS", "Y", "C:\\BBS\\CALLINFO.BBS"},
      {"C:\\BBS", "n", "C:\\BBSCALLINFO.BBS"},
      {"/srv/bbs/", "", "/srv/bbs/CALLINFO.BBS"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.answer);
    OpenFormat(kFormats[0]);
    if (HasFatalFailure()) return;
    Type(c.typed);
    Press("Enter");
    ScreenGrid shown(25, 80);
    const std::string modemHelp = kSerialRows[0];
    if (*c.answer != '\0') {
      ASSERT_TRUE(Await(kBackslashQuestion, &shown));
      const int row = shown.FindRow(kBackslashQuestion);
      ExpectText(shown, row, 1, " -=-=- ", pc::kRed);
      // The question is 68 characters long, so yesNo is 63 and "(Y/N)" starts in column 64. The
      // part before it starts at index 7, which is column 8.
      const std::size_t yesNo = kBackslashQuestion.size() - 5;
      ExpectText(shown, row, 8, kBackslashQuestion.substr(7, yesNo - 7), pc::kLightRed);
      ExpectText(shown, row, static_cast<int>(yesNo) + 1, "(Y/N)", pc::kYellow);
      // Neither shown nor taken as an answer.
      Type("q");
      Press("Enter");
      Type("x");
      Press("Space");
      // The key alone answers; an Enter sent after it would be taken by the modem question that
      // follows.
      Type(c.answer);
      // The question has no line end, but the help line starts a row of its
      // own rather than run on from it and wrap in the middle of a word.
      ASSERT_TRUE(Await(modemHelp, &shown));
      EXPECT_EQ(shown.FindRow(modemHelp), shown.FindRow(kBackslashQuestion) + 1) << shown.Dump();
    } else {
      ASSERT_TRUE(Await(modemHelp, &shown));
      // FindRow gives 0 when no row holds the text, so this proves the question was not asked.
      EXPECT_EQ(shown.FindRow("Add it now?"), 0) << shown.Dump();
    }
    // The path has been answered already; these are the six serial questions.
    Enters(6);
    AwaitCreated(&shown);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dir_.Read("LINKTO.BBS"), Lines(DefaultLinkLines(c.location, kFormats[0].maps)));
    Press("Enter");
  }
}

TEST_F(LinkFileCreation, AnswersAreWrittenAsTyped) {
  Start();
  OpenFormat(kFormats[3]);
  ASSERT_FALSE(HasFatalFailure());
  Type("D:\\DOORS\\");
  Press("Enter");
  // Typing waits until the modem question is there, so that the keys belong to it.
  ASSERT_TRUE(Await(kSerialRows[1]));
  // Backspace takes back the last character, on the screen and in the answer.
  Type("e7x");
  Press("BSpace");
  ASSERT_TRUE(AwaitRow(0, kSerialRows[1] + " e7"));
  // Completes the answer to "e71": what is left after the Backspace can still be added to.
  Type("1");
  Press("Enter");
  // The answers to IRQ, handshaking, locked port, vectors and FOSSIL, in that order. Three blanks
  // are an answer of their own and do not stand for the default.
  for (const char* answer : {"   ", "2", "0", "0", "1"}) {
    Type(answer);
    Press("Enter");
  }
  ScreenGrid shown(25, 80);
  AwaitCreated(&shown);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> lines{"D:\\DOORS\\DOOR.SYS"};
  lines.insert(lines.end(), kFormats[3].maps.begin(), kFormats[3].maps.end());
  // The same answers as typed, led by the modem setup: "e71" keeps its small letter and the blanks
  // are not trimmed.
  for (const char* answer : {"e71", "   ", "2", "0", "0", "1"}) lines.emplace_back(answer);
  EXPECT_EQ(dir_.Read("LINKTO.BBS"), Lines(lines));
}

TEST_F(LinkFileCreation, EscAtTheMenuLeavesTheOldFile) {
  const std::string old = Lines({"old", "link", "file"});
  dir_.Write("LINKTO.BBS", old);
  Start();
  ASSERT_TRUE(AwaitMainMenu());
  Type("B");
  ASSERT_TRUE(AwaitRow(4, Centred("LINKTO.BBS Creation Menu")));
  Press("Escape");
  ASSERT_TRUE(AwaitMainMenu());
  // Looked at once back in the main menu and again after the exit, so a write at either moment
  // would show.
  EXPECT_EQ(dir_.Read("LINKTO.BBS"), old);
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  EXPECT_EQ(dir_.Read("LINKTO.BBS"), old);
}

// Ctrl-C while the questions are open ends the utility with the old link
// file whole and the terminal as the shell had it.
TEST_F(LinkFileCreation, CtrlCInTheQuestionsKeepsTheOldFileAndRestoresTheTerminal) {
  struct Case {
    const char* where;
    std::vector<const char*> typed;  // answers before the interrupt
    std::string awaited;
  };
  // The number of answers decides where the interrupt falls. A path without a separator stops at
  // the backslash question, path and modem setup lead to the IRQ, and six empty answers take the
  // defaults up to the FOSSIL question.
  const Case cases[] = {
      {"at the path", {}, "Path to Drop File CALLINFO.BBS [C:\\NATTER\\]:"},
      {"at the backslash question", {"C:\\BBS"}, kBackslashQuestion},
      {"at the IRQ", {"C:\\BBS\\", "E71"}, kSerialRows[3]},
      {"at the last question", {"", "", "", "", "", ""}, kSerialRows.back()},
  };
  const std::string old = Lines(DefaultLinkLines("/old/DOOR.SYS", kFormats[3].maps));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Both the old file and the utility are set up anew for every case, because the interrupt ends
    // the run.
    dir_.Write("LINKTO.BBS", old);
    Start();
    OpenFormat(kFormats[0]);
    if (HasFatalFailure()) return;
    for (const char* answer : c.typed) {
      Type(answer);
      Press("Enter");
    }
    // The interrupt must wait for its question, or it could strike at an earlier one and the case
    // would test another place.
    ASSERT_TRUE(Await(c.awaited));
    Press("C-c");
    const e2e::ExitStatus status = screen_->WaitForExit(kStep);
    ASSERT_TRUE(status.ended) << screen_->Capture().Dump();
    EXPECT_FALSE(status.IsExit(0)) << "an interrupted run is no success";
    EXPECT_EQ(dir_.Read("LINKTO.BBS"), old);
    // The count would also show a temporary or partly written file beside the old one.
    EXPECT_EQ(dir_.Snapshot().size(), 1u) << "no file left behind";

    const std::set<std::string> modes = TerminalModes();
    for (const char* mode : {"icanon", "echo", "icrnl", "opost", "onlcr", "isig", "ixon"}) {
      EXPECT_EQ(modes.count(mode), 1u) << mode << " missing from the terminal's modes";
    }
    // The three tmux flags in order: the cursor is visible again, and the keypad and cursor-key
    // application modes are off. They belong to the terminal emulator, so the modes checked above
    // do not cover them.
    EXPECT_TRUE(
        screen_->WaitForFormat("#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}", "100", kStep))
        << screen_->Format("#{cursor_flag}#{keypad_flag}#{keypad_cursor_flag}");
  }
}

}  // namespace
}  // namespace setup_e2e
