// SPDX-License-Identifier: MIT
// The order of what a remote caller is sent and what the sysop's screen shows,
// on a line that queues its output as the host's lines do: the caller's queue
// is written before the local screen is painted, before every wait (another
// node's lock included) and before the run ends, and the local screen never
// shows text the caller was not sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorFixture;
using doortest::DoorSys;
using doortest::DoorSysLinkLines;
using doortest::kFrameAndBanner;
using doortest::Lines;
using doortest::Record;

constexpr std::string_view kMenuStart = "  (1)Say";

// A remote caller on a serial device, so that the sysop's screen is shown,
// on a line that queues; the wall's first record holds a line of text.
DoorFixture QueuedRemoteNode() {
  DoorFixture f;
  f.fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines("DOOR.SYS", "0"));
  f.fake.files.files["DOOR.SYS"] = Lines(DoorSys("COM1:"));
  f.Wall() = Record("`0first words") + std::string(15 * 80, '\0');
  f.fake.line().queues = true;
  return f;
}

// Row `row` of a rendered screen as its CP437 bytes.
std::string RenderedRow(const platform::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= platform::Screen::kColumns; ++column) {
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  return text;
}

bool RenderedShows(const platform::Screen& screen, std::string_view text) {
  for (int row = 1; row <= 24; ++row) {
    if (RenderedRow(screen, row).starts_with(text)) return true;
  }
  return false;
}

TEST(OutputOrder, TheLocalScreenIsPaintedOnlyOnceTheCallerHasEverything) {
  DoorFixture f = QueuedRemoteNode();
  std::vector<std::size_t> queuedAtRender;
  f.fake.display.onRender = [&] { queuedAtRender.push_back(f.fake.line().queued.size()); };
  f.fake.Caller("1", 1);
  f.fake.Caller("hello there\r", 2);
  ASSERT_EQ(f.Visit(), 0);
  ASSERT_GT(queuedAtRender.size(), 2u);
  for (std::size_t queued : queuedAtRender) EXPECT_EQ(queued, 0u);
  EXPECT_TRUE(RenderedShows(f.fake.display.last, " What do you wish to say?"));
}

// The caller's reply comes before another node's lock is waited for, at the
// start (the frame and the banner) and after Enter; the sysop's screen shows
// it at that moment (the banner, the line typed).
TEST(OutputOrder, EveryLockWaitComesAfterTheCallerWasSentWhatCameBefore) {
  DoorFixture f = QueuedRemoteNode();
  std::vector<std::string> sentAtLock;
  std::vector<bool> shownAtLock;
  f.fake.files.onLock = [&](const std::string&) {
    sentAtLock.push_back(f.fake.line().received);
    shownAtLock.push_back(RenderedShows(f.fake.display.last, "                      \xB0") ||
                          RenderedShows(f.fake.display.last, "->hello there"));
    EXPECT_EQ(f.fake.line().queued, "");
  };
  f.fake.Caller("1", 1);
  f.fake.Caller("hello there\r", 2);
  ASSERT_EQ(f.Visit(), 0);
  ASSERT_EQ(f.fake.files.lockRequests,
            (std::vector<std::string>{"S CONVERS.TXT", "X CONVERS.TXT"}));
  EXPECT_EQ(sentAtLock[0], kFrameAndBanner);
  // Enter: a blank over the block, then the line's end in magenta.
  EXPECT_TRUE(sentAtLock[1].ends_with("hello there\xDE\b \b\x1b[0;35;40m\r\n")) << sentAtLock[1];
  EXPECT_EQ(shownAtLock, (std::vector<bool>{true, true}));
}

TEST(OutputOrder, AStopDuringTheWallsLockEndsTheVisitWithWhatWasSent) {
  DoorFixture f = QueuedRemoteNode();
  const std::string before = f.Wall();
  f.fake.files.onLock = [&](const std::string&) {
    f.fake.clock.now += 3;  // another node holds the lock meanwhile
    f.fake.waiter.stopRequested = true;
  };
  f.fake.Caller("1", 1);
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.line().received, kFrameAndBanner);
  EXPECT_EQ(f.Wall(), before);
  EXPECT_EQ(f.fake.files.files["NATTER.LOG"],
            "2026-05-01T12:00:00+02:00 node 0 \"John Doe\" stop signal\n");
}

TEST(OutputOrder, AHangUpDuringTheWallsLockIsFoundBeforeTheWallIsShown) {
  DoorFixture f = QueuedRemoteNode();
  f.fake.files.onLock = [&](const std::string&) {
    f.fake.clock.now += 2;
    f.fake.line().hangUpAt = f.fake.clock.now;
  };
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.line().received, kFrameAndBanner);
  EXPECT_TRUE(RenderedShows(f.fake.display.last, "                      \xB0"));
  EXPECT_FALSE(RenderedShows(f.fake.display.last, "first words"));
  EXPECT_FALSE(RenderedShows(f.fake.display.last, kMenuStart));
}

// A caller gone while the wall and the menu were queued never got them, and
// so the sysop's screen never shows them either: it keeps its last picture.
TEST(OutputOrder, TextTheCallerNeverGotNeverReachesTheLocalScreen) {
  DoorFixture f = QueuedRemoteNode();
  f.fake.line().sendLimit = static_cast<long>(kFrameAndBanner.size()) + 100;
  EXPECT_EQ(f.Visit(), 0);
  EXPECT_EQ(f.fake.line().received.size(), kFrameAndBanner.size() + 100);
  EXPECT_TRUE(RenderedShows(f.fake.display.last, "                      \xB0"));
  EXPECT_FALSE(RenderedShows(f.fake.display.last, kMenuStart));
  EXPECT_TRUE(f.Shows(std::string(kMenuStart))) << "the grid itself went on";
}

}  // namespace
