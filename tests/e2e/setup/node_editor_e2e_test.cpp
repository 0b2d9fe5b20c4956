// SPDX-License-Identifier: MIT
// The node editor of the built utility: node 0 loaded and shown, copies
// saved as other nodes, the L command, and the screen that ends the utility
// when a node's files are missing.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

// The five field maps of a link file, in file order. SetUp puts them behind the drop file's
// location in LINKTO.BBS.
const std::vector<std::string> kCallInfoMaps = {"01 01 25", "29 04 02", "05 01 06",
                                                "06 01 05 COLOR", "31 01 08"};
// The maps the utility is expected to save once the drop file is named door.sys.
const std::vector<std::string> kDoorSysMaps = {"10 01 25", "01 04 02", "19 01 06",
                                               "20 01 02 GR RIP", "02 01 07"};

// AwaitQuestion compares from column 1 and adds the trailing blank itself, so the two leading
// blanks belong here and a trailing one does not. The same text serves row 15 at the entry and row
// 23 after L.
const std::string kEntryPrompt = "  View/Edit configuration of which existing Node? (0-99):";
const std::string kSavePrompt =
    "Save this information as which Node? (0-99) <enter> alone = cancel:";

std::string Header(int node) {
  return "------- NODE " + std::to_string(node) + " -------";
}

// A main configuration file as the editor saves it: five records.
std::string FiveRecords(const std::vector<std::string>& records) {
  std::string bytes;
  // The number of records is the caller's: a shorter list gives a shorter file, as nothing is
  // padded here.
  for (const std::string& record : records) bytes += e2e::Record(record);
  return bytes;
}

// The page's rows 3 to 13 for a node's values.
struct Values {
  // The order is that of the page, and the brace lists below rely on it. The link file differs:
  // there the IRQ comes before the handshaking.
  std::string doorDirectory, dropName, dropPath, modem, handshaking, irq, locked, release, fossil;
};

// Element i belongs on row 3 + i. Options 1 and 3 take two rows each, so nine options fill eleven
// rows and option 9 lands on row 13. Options 1 to 5 start with a blank and 6 to 9 do not, which
// matters because whole rows are compared.
std::vector<std::string> PageRows(const Values& v) {
  return {" 1) Full Path to Natterboard Directory:",
          "    " + v.doorDirectory,
          " 2) Name of DROP file: " + v.dropName,
          " 3) Path to the DROP file:",
          "    " + v.dropPath,
          " 4) Modem Setup (such as N81, E71, etc...): " + v.modem,
          " 5) Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): " + v.handshaking,
          "6) IRQ for this node (0=default for the port): " + v.irq,
          "7) Com Port Locked or Speed pre-set? (1=Yes, 0=No): " + v.locked,
          "8) Release Vectors upon Exit (1=Yes, 0=No) Note: Probably YES: " + v.release,
          "9) FOSSIL driver will be in use? (1=Yes, 0=No): " + v.fossil};
}

// What the page must make of SetUp's files: the directory comes from SETUP.CFG, while drop name
// and path are the two halves of the location in LINKTO.BBS. The link file's "0", "3" appear here
// as handshaking "3", IRQ "0".
const Values kNodeZero = {
    "C:\\NATTER\\", "CALLINFO.BBS", "C:\\NATTER\\", "N81", "3", "0", "1", "1", "0"};

class NodeEditor : public SetupE2eTest {
 protected:
  void SetUp() override {
    // Kept as a member so that tests can compare copies, and node 0 itself, with the exact bytes
    // written before the start.
    linkFile_ = Lines(DefaultLinkLines("C:\\NATTER\\CALLINFO.BBS", kCallInfoMaps));
    dir_.Write("LINKTO.BBS", linkFile_);
    dir_.Write("SETUP.CFG", e2e::Record("C:\\NATTER\\"));
  }

  // From the main menu to the entry prompt.
  void OpenEditor() {
    ASSERT_TRUE(AwaitMainMenu());
    Type("c");
    ASSERT_TRUE(AwaitQuestion(15, kEntryPrompt));
  }
  // Waits for the page of `node` with the command prompt ready.
  void AwaitPage(int node, const Values& values, ScreenGrid* shown) {
    ASSERT_TRUE(AwaitQuestion(23, " -==>", shown));
    ASSERT_EQ(shown->Row(1), Header(node)) << shown->Dump();
    const std::vector<std::string> rows = PageRows(values);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(shown->Row(3 + static_cast<int>(i)), rows[i]);
    }
  }
  // Types `command` and Enter at the prompt the utility shows.
  void Command(const std::string& command) {
    Type(command);
    Press("Enter");
  }
  // Enter at the entry prompt: node 0's page, the command prompt ready.
  void LoadNodeZero(ScreenGrid* shown) {
    Press("Enter");
    AwaitPage(0, kNodeZero, shown);
  }
  // The utility started, and node 0's page loaded from the main menu.
  void StartOnNodeZero(ScreenGrid* shown) {
    Start();
    OpenEditor();
    if (!HasFatalFailure()) LoadNodeZero(shown);
  }
  void SaveAs(int node, const Values& values) {
    Command("s");
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(AwaitQuestion(23, kSavePrompt, &shown));
    ExpectText(shown, 23, 1, kSavePrompt, pc::kLightMagenta);
    Command(std::to_string(node));
    AwaitPage(node, values, &shown);
  }

  std::string linkFile_;
};

TEST_F(NodeEditor, NodeZeroSavedAsNodesOneAndEighteen) {
  Start();
  OpenEditor();
  ASSERT_FALSE(HasFatalFailure());
  ScreenGrid shown = screen_->Capture();
  ExpectText(shown, 1, 1, " Okay, now comes an important part, which you can skip if you just have",
             pc::kGreen);
  ExpectText(shown, 13, 1, " of each node.", pc::kGreen);
  ExpectText(shown, 15, 1, kEntryPrompt, pc::kLightRed);

  LoadNodeZero(&shown);
  ASSERT_FALSE(HasFatalFailure());
  ExpectText(shown, 1, 1, "------- ", pc::kYellow);
  ExpectText(shown, 1, 9, "NODE 0 ", pc::kLightGreen);
  ExpectText(shown, 1, 16, "-------", pc::kYellow);
  ExpectText(shown, 3, 1, " 1) Full Path to Natterboard Directory:", pc::kLightBlue);
  ExpectText(shown, 4, 5, "C:\\NATTER\\", pc::kLightGreen);
  ExpectText(shown, 5, 1, " 2) Name of DROP file: ", pc::kLightBlue);
  ExpectText(shown, 5, 24, "CALLINFO.BBS", pc::kLightGreen);
  ExpectText(shown, 10, 1, "6) IRQ for this node (0=default for the port): ", pc::kLightBlue);
  ExpectText(shown, 10, 48, "0", pc::kLightGreen);
  EXPECT_EQ(shown.Row(14), "");
  struct Part {
    int column;
    const char* text;
    int fg;
  };
  const Part legend[] = {{1, "1-9 ", pc::kWhite}, {5, "= Change Option, ", pc::kLightGreen},
                         {22, "S ", pc::kWhite},  {24, "= Save as Node#, ", pc::kLightGreen},
                         {41, "L ", pc::kWhite},  {43, "= Load existing Node# ", pc::kLightGreen},
                         {65, "Q ", pc::kWhite},  {67, "= Quit/Abort", pc::kLightGreen}};
  for (const Part& part : legend) ExpectText(shown, 21, part.column, part.text, part.fg);
  EXPECT_EQ(shown.Row(21).size(), 78u);
  ExpectText(shown, 23, 1, " -==>", pc::kYellow);

  Values saved = kNodeZero;
  SaveAs(1, saved);
  ASSERT_FALSE(HasFatalFailure());
  SaveAs(18, saved);
  ASSERT_FALSE(HasFatalFailure());
  // Records 2 to 5 were never written to SETUP.CFG: they read and save as
  // zero bytes.
  const std::string mainRecords = e2e::Record("C:\\NATTER\\") + std::string(4 * 80, '\0');
  for (const char* node : {"1", "18"}) {
    SCOPED_TRACE(node);
    EXPECT_EQ(dir_.Read(std::string("LINKTO.") + node), linkFile_);
    EXPECT_EQ(dir_.Read(std::string("SETUP.") + node), mainRecords);
  }

  Command("q");
  ASSERT_TRUE(AwaitMainMenu());
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  EXPECT_EQ(dir_.Read("LINKTO.BBS"), linkFile_);
  EXPECT_EQ(dir_.Read("SETUP.CFG"), e2e::Record("C:\\NATTER\\"));
  EXPECT_EQ(dir_.Snapshot().size(), 6u);
}

// A node's first save never makes its files empty before it writes them: a
// power cut in between would leave the node an empty SETUP file. Each file
// comes only whole, by the rename of a full one (no creation under its name).
TEST_F(NodeEditor, AFirstSaveMakesTheNodesFilesOnlyWhole) {
  ScreenGrid shown(25, 80);
  StartOnNodeZero(&shown);
  ASSERT_FALSE(HasFatalFailure());
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.path().c_str(), IN_CREATE), 0);
  SaveAs(5, kNodeZero);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> created;
  alignas(inotify_event) char events[8192];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) created.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  for (const char* name : {"SETUP.5", "LINKTO.5"}) {
    EXPECT_EQ(std::count(created.begin(), created.end(), name), 0) << name << " was made empty";
  }
  EXPECT_EQ(dir_.Read("SETUP.5"), e2e::Record("C:\\NATTER\\") + std::string(4 * 80, '\0'));
  EXPECT_EQ(dir_.Read("LINKTO.5"), linkFile_);
}

// On a terminal of 80x24, the usual default, every line the editor draws is
// in view where it belongs, the page's NODE line on row 1 included: the free
// row 25 is the one left out.
TEST_F(NodeEditor, At80x24ThePageKeepsItsNodeLine) {
  Start(24);
  OpenEditor();
  ASSERT_FALSE(HasFatalFailure());
  ScreenGrid shown(24, 80);
  ASSERT_TRUE(Await(kEntryPrompt, &shown));
  EXPECT_EQ(shown.Row(1),
            " Okay, now comes an important part, which you can skip if you just have");
  LoadNodeZero(&shown);
  ASSERT_FALSE(HasFatalFailure());
  ExpectText(shown, 1, 9, "NODE 0 ", pc::kLightGreen);
  ExpectText(shown, 21, 1, "1-9 ", pc::kWhite);
}

TEST_F(NodeEditor, ChangedOptionsAreSavedWithTheDropFilesMaps) {
  ScreenGrid shown(25, 80);
  StartOnNodeZero(&shown);
  ASSERT_FALSE(HasFatalFailure());

  // Each edit reads at the option's value; the page is not drawn again, so
  // a shorter value stands over the old one's first characters.
  struct Edit {
    const char* option;
    int row, column;
    const char* typed;
    const char* rowAfter;
  };
  const Edit edits[] = {
      {"2", 5, 24, "door.sys", " 2) Name of DROP file: door.sys.BBS"},
      {"1", 4, 5, "/srv/natter/", "    /srv/natter/"},
      {"5", 9, 55, "2", " 5) Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): 2"},
      {"6", 10, 48, "5", "6) IRQ for this node (0=default for the port): 5"},
      {"4", 8, 45, "", " 4) Modem Setup (such as N81, E71, etc...): N81"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.option);
    Command(edit.option);
    ASSERT_TRUE(screen_->WaitFor(
        [&](const ScreenGrid&) {
          return Cursor() == std::pair{edit.row, edit.column};
        },
        kStep, &shown))
        << shown.Dump();
    Command(edit.typed);
    ASSERT_TRUE(AwaitQuestion(23, " -==>", &shown));
    EXPECT_EQ(shown.Row(edit.row), edit.rowAfter);
    if (*edit.typed != '\0') ExpectText(shown, edit.row, edit.column, edit.typed, pc::kLightRed);
  }

  Values saved = kNodeZero;
  saved.dropName = "door.sys";
  saved.doorDirectory = "/srv/natter/";
  saved.handshaking = "2";
  saved.irq = "5";
  SaveAs(2, saved);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> lines = DefaultLinkLines("C:\\NATTER\\door.sys", kDoorSysMaps);
  lines[7] = "5";  // the IRQ
  lines[8] = "2";  // the handshaking
  EXPECT_EQ(dir_.Read("LINKTO.2"), Lines(lines));
  EXPECT_EQ(dir_.Read("SETUP.2"), e2e::Record("/srv/natter/") + std::string(4 * 80, '\0'));
  EXPECT_EQ(dir_.Read("LINKTO.BBS"), linkFile_) << "node 0 stays as it was";
}

TEST_F(NodeEditor, TheLCommandLoadsAnotherNodeAndQSavesNothing) {
  dir_.Write("LINKTO.7", Lines({"/srv/bbs/node7/DOOR.SYS", kDoorSysMaps[0], kDoorSysMaps[1],
                                    kDoorSysMaps[2], kDoorSysMaps[3], kDoorSysMaps[4], "E71", "4",
                                    "1", "0", "1", "1"}));
  dir_.Write("SETUP.7", FiveRecords({"/srv/natter/", "two", "three", "four", "five"}));
  const auto before = dir_.Snapshot();
  ScreenGrid shown(25, 80);
  StartOnNodeZero(&shown);
  ASSERT_FALSE(HasFatalFailure());

  Command("L");
  ASSERT_TRUE(AwaitQuestion(23, kEntryPrompt, &shown));
  ExpectText(shown, 23, 1, kEntryPrompt, pc::kYellow);
  Command("7");
  AwaitPage(7, {"/srv/natter/", "DOOR.SYS", "/srv/bbs/node7/", "E71", "1", "4", "0", "1", "1"},
            &shown);
  ASSERT_FALSE(HasFatalFailure());
  Command("9");
  Command("0");
  ASSERT_TRUE(AwaitRow(13, "9) FOSSIL driver will be in use? (1=Yes, 0=No): 0"));
  Command("Q");
  ASSERT_TRUE(AwaitMainMenu());
  EXPECT_EQ(dir_.Snapshot(), before) << "Q saves nothing";
  Press("Escape");
  ASSERT_TRUE(Exits(0));
}

TEST_F(NodeEditor, MissingFilesEndTheUtilityOnTheNotFoundScreen) {
  struct Case {
    const char* how;
    bool throughL;
  };
  // Both rounds use the same directory, so each takes its own snapshot before it starts the
  // utility anew.
  for (const Case& c : {Case{"at the entry", false}, Case{"through L", true}}) {
    SCOPED_TRACE(c.how);
    const auto before = dir_.Snapshot();
    Start();
    OpenEditor();
    if (HasFatalFailure()) return;
    if (c.throughL) {
      Press("Enter");
      ScreenGrid page(25, 80);
      AwaitPage(0, kNodeZero, &page);
      if (HasFatalFailure()) return;
      Command("l");
      ASSERT_TRUE(AwaitQuestion(23, kEntryPrompt));
    }
    // SetUp writes files for node 0 only, so node 5 has none.
    Command("5");
    // Missing files still count as a normal end, with status 0.
    ASSERT_TRUE(Exits(0));
    // The screen stays as the utility drew it.
    const ScreenGrid shown = screen_->Capture();
    const std::string lines[] = {
        "To set-up Configuration information for the remaining nodes,",
        "you must first create LINKTO.BBS and SETUP.CFG which are for the",
        "first node.  In other words, you'll load up node 0 to begin with and",
        "then edit (if needed) the info and save it as node 1, then node 2, and",
        "so on.  You may also pull up a node config, if it already exists."};
    for (int i = 0; i < 5; ++i) ExpectText(shown, 1 + i, 1, lines[i], pc::kLightBlue);
    EXPECT_EQ(shown.Row(6), "");
    EXPECT_EQ(shown.Row(7), "");
    ExpectText(shown, 8, 1, "Setup files for node 5 could not be found.", pc::kLightGreen);
    ExpectBlankFrom(shown, 9);
    EXPECT_EQ(dir_.Snapshot(), before) << "nothing written";
  }
}

}  // namespace
}  // namespace setup_e2e
