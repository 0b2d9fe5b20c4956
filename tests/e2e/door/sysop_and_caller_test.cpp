// SPDX-License-Identifier: MIT
// A remote visit watched by the sysop: the door in tmux (the BBS machine's
// screen and keyboard) with the caller on COM1, a link in the node directory
// to a pseudo-terminal whose other side is the caller's terminal emulator.
#include <gtest/gtest.h>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/tmux_screen.h"
#include "tests/e2e/wall_screen.h"

namespace e2e {
namespace {

class E2eSysopAndCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    CallerDetails remote;
    remote.firstName = "Ann";
    remote.lastName = "Lee";
    remote.port = 1;
    node_.MakeNode(DropFormat::DoorSys, remote, false);
    node_.Link("COM1", caller_.SlavePath());
    sysop_ =
        std::make_unique<TmuxScreen>(node_.path(), std::vector<std::string>{NatterProgram(), "N0"});
  }
  // Both sides at the action prompt.
  void WaitForPrompts() {
    ScreenGrid shown(25, 80);
    ASSERT_TRUE(caller_.WaitForText(PromptRow("60:30"), kStep)) << caller_.Screen().Dump();
    ASSERT_TRUE(sysop_->WaitForText(PromptRow("60:30"), kStep, &shown)) << shown.Dump();
  }
  // Waits until both screens show `text`; the sysop's screen goes to `sysop`.
  void WaitOnBoth(const std::string& text, ScreenGrid* sysop) {
    ASSERT_TRUE(caller_.WaitForText(text, kStep)) << caller_.Screen().Dump();
    ASSERT_TRUE(sysop_->WaitForText(text, kStep, sysop)) << sysop->Dump();
  }

  NodeDir node_;
  CallerTerminal caller_;
  std::unique_ptr<TmuxScreen> sysop_;
};

TEST_F(E2eSysopAndCaller, TheSysopSeesWhatTheCallerSees) {
  WaitForPrompts();
  const ScreenGrid caller = caller_.Screen();
  ExpectWallScreen(caller, 1, std::vector<std::string>(16), "60:30");
  // The status line is painted after the prompt's row: waited for in turn.
  sysop_->ExpectSoon(
      [](const ScreenGrid& sysop) {
        ExpectWallScreen(sysop, 1, std::vector<std::string>(16), "60:30");
        EXPECT_NE(sysop.Row(25).find("│ Ann Lee"), std::string::npos) << sysop.Row(25);
      },
      kStep);
  EXPECT_EQ(caller_.Received().find("Ann Lee"), std::string::npos) << "the status line is local";
  EXPECT_FALSE(caller_.ModesAsAtStart()) << "the port is raw for the visit";

  // The caller types; the sysop's screen follows.
  caller_.Send("8");
  ASSERT_TRUE(caller_.WaitForBytes("\xDE\x08", kStep));
  caller_.Send("typed remotely");
  ScreenGrid shown(25, 80);
  WaitOnBoth("->typed remotely▐", &shown);
  sysop_->ExpectSoon([](const ScreenGrid& s) { ExpectInputBar(s, 24, "typed remotely"); }, kStep);
  caller_.Send("\r");
  const ExitStatus status = sysop_->WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  const std::string wall = node_.Read("CONVERS.TXT");
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '8')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("typed remotely")));
  EXPECT_TRUE(caller_.ModesAsAtStart()) << "the port's settings are put back";
}

TEST_F(E2eSysopAndCaller, TheSysopBreaksInForAChat) {
  WaitForPrompts();
  ScreenGrid shown(25, 80);
  sysop_->Press("C-t");
  WaitOnBoth("     SYSOP is here!!", &shown);

  // The sysop's keys in light red, the caller's in light green, on one line.
  sysop_->Type("hi");
  ASSERT_TRUE(caller_.WaitForText("hi▐", kStep)) << caller_.Screen().Dump();
  caller_.Send("yo");
  WaitOnBoth("hiyo▐", &shown);
  for (const ScreenGrid& screen : {shown, caller_.Screen()}) {
    const int row = screen.FindRow("hiyo▐");
    EXPECT_EQ(screen.At(row, 1).fg, colour::kLightRed) << screen.Dump();
    EXPECT_EQ(screen.At(row, 3).fg, colour::kLightGreen) << screen.Dump();
  }

  // Ctrl-T again ends the chat, and with it the visit: no entry.
  sysop_->Press("C-t");
  const ExitStatus status = sysop_->WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  EXPECT_EQ(node_.Read("CONVERS.TXT"), "");
}

TEST_F(E2eSysopAndCaller, ACallerHangingUpOnComEndsTheVisit) {
  WaitForPrompts();
  caller_.HangUp();
  const ExitStatus status = sysop_->WaitForExit(kStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  EXPECT_EQ(node_.Read("CONVERS.TXT"), "") << "no entry";
}

}  // namespace
}  // namespace e2e
