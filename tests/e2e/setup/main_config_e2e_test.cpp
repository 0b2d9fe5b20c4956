// SPDX-License-Identifier: MIT
// The SETUP.CFG Creation Menu of the built utility: record 1 written as
// answered, the other records kept, nothing written on Esc.
#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

const std::string kQuestion = "Path to Natterboard directory [C:\\NATTER\\]:";
const std::string kBackslashQuestion =
    " -=-=- Paths almost always end with a '\\' symbol.  Add it now? (Y/N)";

// A 400-byte file as the node editor leaves it, records 2 to 5 its own.
std::string SavedByTheEditor(const std::string& doorDirectory) {
  return e2e::Record(doorDirectory) + e2e::Record("two") + e2e::Record("three") +
         std::string(80, '\0') + e2e::Record("five");
}

class MainConfigCreation : public SetupE2eTest {
 protected:
  // From the main menu to the creation menu, as drawn.
  void OpenMenu() {
    ASSERT_TRUE(AwaitMainMenu());
    Type("a");
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(
        AwaitRow(8, std::string(16, ' ') + "$ (A) Continue with creation of SETUP.CFG", &shown));
    ExpectText(shown, 3, 1, Centred("Natterboard"), pc::kLightMagenta);
    ExpectText(shown, 4, 1, Centred("SETUP.CFG Creation Menu"), pc::kYellow);
    ExpectText(shown, 5, 1, Centred("Use the UP and DOWN arrows to select and press [enter]"),
               pc::kBrown);
    ExpectText(shown, 8, 20, "A", pc::kLightRed);
    ExpectText(shown, 8, 22, " Continue with creation of SETUP.CFG", pc::kLightGreen);
  }
  // Chooses the one item and waits for the question.
  void AwaitQuestion(const std::string& start) {
    Press(start);
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(Await(kQuestion, &shown));
    const int row = shown.FindRow(kQuestion);
    ASSERT_TRUE(SetupE2eTest::AwaitQuestion(row, kQuestion, &shown));
    ExpectText(shown, row, 1, "Path to Natterboard directory [", pc::kCyan);
    ExpectText(shown, row, 32, "C:\\NATTER\\", pc::kLightCyan);
  }
};

TEST_F(MainConfigCreation, EnterAloneWritesTheDefaultInEightyBytes) {
  Start();
  OpenMenu();
  ASSERT_FALSE(HasFatalFailure());
  AwaitQuestion("Enter");
  ASSERT_FALSE(HasFatalFailure());
  Press("Enter");
  // No backslash question: the menu comes back at once.
  ASSERT_TRUE(AwaitMainMenu());
  EXPECT_EQ(dir_.Read("SETUP.CFG"), "C:\\NATTER\\" + std::string(70, ' '));
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  EXPECT_EQ(dir_.Snapshot().size(), 1u);
}

TEST_F(MainConfigCreation, AnExistingFileKeepsRecordsTwoToFive) {
  struct Case {
    const char* start;  // the key that chooses the item
    std::string typed;
    const char* answer;  // to the backslash question; empty when none comes
    std::string record;
  };
  const std::string longPath = "/srv/" + std::string(85, 'x');
  const Case cases[] = {
      {"Space", "/srv/natter/", "", "/srv/natter/"},
      {"a", "D:\\DOORS\\WALL", "y", "D:\\DOORS\\WALL\\"},
      {"A", "D:\\DOORS\\WALL", "N", "D:\\DOORS\\WALL"},
      {"Enter", longPath, "n", longPath.substr(0, 80)},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " " + c.answer);
    dir_.Write("SETUP.CFG", SavedByTheEditor("/old/"));
    OpenMenu();
    if (HasFatalFailure()) return;
    AwaitQuestion(c.start);
    if (HasFatalFailure()) return;
    Type(c.typed);
    Press("Enter");
    if (*c.answer != '\0') {
      ASSERT_TRUE(Await(kBackslashQuestion));
      Press("Enter");  // not an answer
      Type(c.answer);
    }
    ASSERT_TRUE(AwaitMainMenu());
    EXPECT_EQ(dir_.Read("SETUP.CFG"), SavedByTheEditor(c.record));
  }
}

TEST_F(MainConfigCreation, EscLeavesTheFileAsItWas) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an existing file" : "no file");
    if (exists) dir_.Write("SETUP.CFG", SavedByTheEditor("/old/"));
    const auto before = dir_.Snapshot();
    Start();
    OpenMenu();
    if (HasFatalFailure()) return;
    Press("Down");  // moves round the one item, choosing nothing
    Press("Escape");
    ASSERT_TRUE(AwaitMainMenu());
    EXPECT_EQ(dir_.Snapshot(), before);
    Press("Escape");
    ASSERT_TRUE(Exits(0));
    EXPECT_EQ(dir_.Snapshot(), before);
  }
}

}  // namespace
}  // namespace setup_e2e
