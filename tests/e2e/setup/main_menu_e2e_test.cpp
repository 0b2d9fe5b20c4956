// SPDX-License-Identifier: MIT
// The Configuration Menu of the built utility at a real terminal: as drawn,
// its keys, its end, and what it costs while it waits.
#include <chrono>
#include <set>
#include <thread>

#include "tests/e2e/golden_screen.h"
#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

using MainMenu = SetupE2eTest;

bool IsMarkerColour(int fg) {
  return fg == pc::kYellow || fg == pc::kLightGreen || fg == pc::kLightRed ||
         fg == pc::kLightMagenta;
}

// The row (9 to 11) whose column 17 holds the marker; 0 when none or several.
int MarkerRow(const ScreenGrid& screen) {
  int found = 0;
  for (int row = 9; row <= 11; ++row) {
    if (screen.At(row, 17).glyph != "$") continue;
    if (found != 0) return 0;
    found = row;
  }
  return found;
}

::testing::AssertionResult MarkerOn(e2e::TmuxScreen& screen, int row) {
  ScreenGrid last(25, 80);
  if (screen.WaitFor([row](const ScreenGrid& s) { return MarkerRow(s) == row; }, kStep, &last)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "marker not alone on row " << row << "\n" << last.Dump();
}

TEST_F(MainMenu, DrawnWithItsTitlesLabelsAndMarker) {
  Start();
  ScreenGrid shown(25, 80);
  ASSERT_TRUE(AwaitMainMenu(&shown));
  e2e::ExpectGoldenScreen(shown, "setup_main_menu");

  EXPECT_EQ(shown.Row(1), "");
  EXPECT_EQ(shown.Row(2), "");
  ExpectText(shown, 3, 1, Centred("Natterboard"), pc::kWhite);
  ExpectText(shown, 4, 1, Centred("Configuration Menu"), pc::kYellow);
  ExpectText(shown, 5, 1, Centred("Use the UP and DOWN arrows to select and press [enter]"),
             pc::kBrown);
  ExpectText(shown, 6, 1, Centred("Press [ESC] to exit"), pc::kLightBlue);
  EXPECT_EQ(shown.Row(7), "");
  EXPECT_EQ(shown.Row(8), "");

  struct Item {
    int row;
    const char* letter;
    const char* text;
  };
  const Item items[] = {{9, "A", " Setup SETUP.CFG main configuration"},
                        {10, "B", " Create LINKTO.BBS to recognize BBS"},
                        {11, "C", " Setup other NODES for Natterboard"}};
  for (const Item& item : items) {
    SCOPED_TRACE(item.letter);
    EXPECT_EQ(shown.Span(item.row, 1, 16), std::string(16, ' '));
    ExpectText(shown, item.row, 19, "(", pc::kWhite);
    ExpectText(shown, item.row, 20, item.letter, pc::kLightRed);
    ExpectText(shown, item.row, 21, ")", pc::kWhite);
    ExpectText(shown, item.row, 22, item.text, pc::kLightGreen);
    EXPECT_EQ(shown.Row(item.row).size(), 21 + std::string(item.text).size());
  }
  // The marker stands beside item (A) alone, in one of its four colours.
  EXPECT_EQ(shown.Span(9, 17, 2), "$ ");
  EXPECT_TRUE(IsMarkerColour(shown.At(9, 17).fg)) << shown.At(9, 17).fg;
  EXPECT_EQ(shown.At(10, 17).glyph, " ");
  EXPECT_EQ(shown.At(11, 17).glyph, " ");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(shown.At(4, column).bg, pc::kBlack);
  ExpectBlankFrom(shown, 12);
}

TEST_F(MainMenu, EscClearsTheScreenAndEndsWritingNothing) {
  Start();
  ASSERT_TRUE(AwaitMainMenu());
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  ExpectBlankFrom(screen_->Capture(), 1);
  EXPECT_TRUE(dir_.Snapshot().empty()) << "no file written";
}

TEST_F(MainMenu, ArrowsMoveTheMarkerRoundAndAFunctionKeyChooses) {
  Start();
  ASSERT_TRUE(AwaitMainMenu());
  Press("Down");
  ASSERT_TRUE(MarkerOn(*screen_, 10));
  Press("Down");
  Press("Down");
  ASSERT_TRUE(MarkerOn(*screen_, 9)) << "Down on the last item goes round to (A)";
  Press("Up");
  ASSERT_TRUE(MarkerOn(*screen_, 11)) << "Up on (A) goes round to the last item";

  // F8 arrives as the letter B and opens the link file menu at once; its
  // Esc comes back to a menu drawn anew, the marker on (A) again.
  Press("F8");
  ASSERT_TRUE(AwaitRow(4, Centred("LINKTO.BBS Creation Menu")));
  Press("Escape");
  ASSERT_TRUE(AwaitMainMenu());
  ASSERT_TRUE(MarkerOn(*screen_, 9));
  Press("Escape");
  ASSERT_TRUE(Exits(0));
  EXPECT_TRUE(dir_.Snapshot().empty());
}

TEST_F(MainMenu, WaitingAtTheMenuCostsLittle) {
  Start();
  ASSERT_TRUE(AwaitMainMenu());
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);

  // The marker keeps changing colour while the utility sleeps between steps.
  std::set<int> colours;
  const auto sawAll = [&colours](const ScreenGrid& s) {
    colours.insert(s.At(9, 17).fg);
    return colours.size() >= 4;
  };
  ScreenGrid last(25, 80);
  EXPECT_TRUE(screen_->WaitFor(sawAll, kStep, &last)) << "marker colours seen: " << colours.size();
  for (int fg : colours) EXPECT_TRUE(IsMarkerColour(fg)) << fg;

  // A loose bound over three seconds of waiting, not a measurement: the
  // marker's colour steps are a few bytes each, a busy loop a whole core.
  const auto start = std::chrono::steady_clock::now();
  const std::optional<ProcessUse> first = UseOf(pid);
  ASSERT_TRUE(first.has_value());
  std::this_thread::sleep_until(start + std::chrono::seconds(3));
  const std::optional<ProcessUse> second = UseOf(pid);
  ASSERT_TRUE(second.has_value());
  EXPECT_LT(second->bytesWritten - first->bytesWritten, 60 * 1024);
  EXPECT_LT(second->cpuSeconds - first->cpuSeconds, 0.3);

  Press("Escape");
  ASSERT_TRUE(Exits(0));
}

}  // namespace
}  // namespace setup_e2e
