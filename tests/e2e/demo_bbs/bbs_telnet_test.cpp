// SPDX-License-Identifier: MIT
// The demo BBS as the README has a newcomer try it: Debian's telnet client in
// a UTF-8 terminal (tmux), no option given to the BBS.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/demo_bbs/bbs_harness.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/tmux_screen.h"

namespace {

constexpr double kWaitSeconds = bbstest::kWaitMs / 1000.0;

// The telnet client on the PATH, or empty.
std::string TelnetProgram() {
  int status = -1;
  std::string path = e2e::RunCommand({"/bin/sh", "-c", "command -v telnet"}, &status);
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return status == 0 ? path : std::string();
}

TEST(DemoBbsTelnet, DebiansTelnetInAUtf8TerminalSeesTheWallDrawnRight) {
  const std::string telnet = TelnetProgram();
  if (telnet.empty()) GTEST_SKIP() << "no telnet client installed (apt-get install telnet)";
  bbstest::BbsProcess bbs({"--once"});
  ASSERT_NE(bbs.Port(), 0) << bbs.Log();
  e2e::TmuxScreen terminal(bbs.Dir(), {telnet, "127.0.0.1", std::to_string(bbs.Port())});
  e2e::ScreenGrid screen(25, 80);
  ASSERT_TRUE(terminal.WaitForText("Your name:", kWaitSeconds, &screen)) << screen.Dump();
  EXPECT_TRUE(bbs.WaitForLog("terminal speaks UTF-8")) << bbs.Log();
  // The probe's line is blanked: no é, no ├⌐ is left on the screen.
  EXPECT_EQ(screen.FindRow("é"), 0) << screen.Dump();
  terminal.Type("Zoë");
  ASSERT_TRUE(terminal.WaitForText("Your name: Zoë", kWaitSeconds, &screen)) << screen.Dump();
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForText("Enter Your Choice:", kWaitSeconds, &screen)) << screen.Dump();
  EXPECT_EQ(screen.Row(1), "                      ░▒▓█ Natterboard █▓▒░") << screen.Dump();
  terminal.Type("7");
  ASSERT_TRUE(terminal.WaitForText("What do you wish to say?", kWaitSeconds, &screen));
  ASSERT_TRUE(terminal.WaitForText("▐", kWaitSeconds, &screen)) << screen.Dump();
  terminal.Type("Grüße aus dem Terminal");
  ASSERT_TRUE(terminal.WaitForText("Grüße aus dem Terminal", kWaitSeconds, &screen));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForText("Your choice:", kWaitSeconds, &screen)) << screen.Dump();
  // The wall again: the entry, as every caller sees it.
  terminal.Type("w");
  const auto wallAgain = [](const e2e::ScreenGrid& shown) {
    return shown.FindRow("Zoë smiles") != 0 && shown.FindRow("Enter Your Choice:") != 0;
  };
  ASSERT_TRUE(terminal.WaitFor(wallAgain, kWaitSeconds, &screen)) << screen.Dump();
  EXPECT_NE(screen.FindRow("Grüße aus dem Terminal"), 0) << screen.Dump();
  EXPECT_EQ(screen.FindRow("Your choice:"), 0) << screen.Dump();
  terminal.Type("q");
  ASSERT_TRUE(terminal.WaitForText("Your choice:", kWaitSeconds, &screen)) << screen.Dump();
  terminal.Type("g");
  EXPECT_TRUE(terminal.WaitForExit(kWaitSeconds).ended);
  EXPECT_EQ(bbs.WaitForExit(), 0) << bbs.Log();
  std::ifstream wall(std::filesystem::path(bbs.Dir()) / "natter/CONVERS.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << wall.rdbuf();
  EXPECT_NE(bytes.str().find("Gr\x81\xE1"
                             "e aus dem Terminal"),
            std::string::npos);
}

}  // namespace
