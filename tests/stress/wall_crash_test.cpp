// SPDX-License-Identifier: MIT
// A node killed at any moment of its update leaves the old wall or the new
// one, never a half-shifted one, and records past 16 as they were: first an
// update loop in a child process on the real file system binding, killed at
// random moments (also with the wall link's journal), then real doors killed
// just after their Enter.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "common/link_journal.h"
#include "door/door.h"
#include "door/wall.h"
#include "platform/posix/posix_files.h"
#include "tests/fakes/fake_host.h"
#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"
#include "tests/stress/stress_scale.h"

namespace stress {
namespace {

void Pause(long microseconds) {
  timespec pause{microseconds / 1'000'000, (microseconds % 1'000'000) * 1000};
  nanosleep(&pause, nullptr);
}

// The child: node 1 posts entries 9, 10, 11, ... through the door's own
// update on the real files, until it is killed.
[[noreturn]] void UpdateUntilKilled(const std::string& wallDirectory) {
  fakes::FakeHost fake;
  platform::posix::PosixFileSystem files;
  platform::Host host{fake.console, fake.keyboard, fake.clock,  fake.waiter,
                      files,        fake.lines,    fake.process};
  Door door(host);
  door.state.doorDirectory = wallDirectory;
  try {
    for (long sequence = kWallEntries + 1;; ++sequence) {
      AddWallEntry(door, EntryLine({1, sequence}), "`%Node1 `%says");
    }
  } catch (const fakes::ProgramEnded&) {
  }
  _exit(3);
}

// The wall after `updates` entries of the child: the window of eight that
// ends with its last one.
WallEntries AfterUpdates(long updates) {
  WallEntries entries;
  for (int i = 0; i < kWallEntries; ++i) {
    const long sequence = updates + i + 1;
    entries[static_cast<std::size_t>(i)] = {sequence > kWallEntries ? 1 : 0, sequence};
  }
  return entries;
}

// Runs the update loop in a child process for `microseconds`, then kills
// it with SIGKILL and reaps it.
::testing::AssertionResult UpdateThenKill(const std::string& wallDirectory, long microseconds) {
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) UpdateUntilKilled(wallDirectory);
  Pause(microseconds);
  kill(child, SIGKILL);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "not reaped";
  if (!WIFSIGNALED(status)) {
    return ::testing::AssertionFailure() << "the update loop ended by itself";
  }
  return ::testing::AssertionSuccess();
}

TEST(WallCrash, AnUpdateKilledAtAnyMomentLeavesTheOldWallOrTheNew) {
  const int trials = Scaled(50, 1500);
  Board board(0);
  const std::string wallDirectory = board.WallPath().substr(0, board.WallPath().rfind('/') + 1);
  std::mt19937 random(20240601);
  std::uniform_int_distribution<long> delay(0, 3000);  // microseconds
  long mostUpdates = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    board.WriteWall(WallRecords(Board::FirstEntries()) + WallTail());
    ASSERT_TRUE(UpdateThenKill(wallDirectory, delay(random)));

    const std::string wall = board.ReadWall();
    ASSERT_EQ(wall.substr(kWallBytes), WallTail());
    const WallReading reading = ReadEntries(wall);
    ASSERT_EQ(reading.error, "");
    const long updates = reading.entries.front().sequence - 1;
    ASSERT_EQ(reading.entries, AfterUpdates(updates)) << "a wall no update leaves";
    mostUpdates = std::max(mostUpdates, updates);
  }
  // The kills fell while the child was updating, not only before it began.
  EXPECT_GT(mostUpdates, 0);
}

TEST(WallCrash, AnUpdateWithTheJournalKilledAtAnyMomentLeavesEveryLineOnTheWall) {
  // With the link configured each update also writes a journal line, under
  // the wall's lock, after the wall. A kill leaves both, neither, or the
  // newest entry on the wall alone (for the link's export to find); never a
  // journal line the wall lacks, a line twice, or lines out of order.
  const int trials = Scaled(50, 1500);
  Board board(0);
  const std::string wallDirectory = board.WallPath().substr(0, board.WallPath().rfind('/') + 1);
  std::ofstream(wallDirectory + std::string(kLinkConfigName)) << "AREA NATTERBOARD\r\n";
  const std::string journalPath = wallDirectory + std::string(kJournalName);
  std::mt19937 random(20240603);
  std::uniform_int_distribution<long> delay(0, 3000);  // microseconds
  int wallAlone = 0;
  long mostUpdates = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    board.WriteWall(WallRecords(Board::FirstEntries()) + WallTail());
    std::ofstream(journalPath, std::ios::trunc).close();
    ASSERT_TRUE(UpdateThenKill(wallDirectory, delay(random)));

    const WallReading reading = ReadEntries(board.ReadWall());
    ASSERT_EQ(reading.error, "");
    const long updates = reading.entries.front().sequence - 1;
    ASSERT_EQ(reading.entries, AfterUpdates(updates)) << "a wall no update leaves";
    std::ifstream in(journalPath, std::ios::binary);
    const std::string journal((std::istreambuf_iterator<char>(in)), {});
    const std::vector<JournalEntry> lines = ParseJournal(journal);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].text, EntryLine({1, kWallEntries + 1 + static_cast<long>(i)}));
    }
    const auto logged = static_cast<long>(lines.size());
    ASSERT_TRUE(logged == updates || logged == updates - 1)
        << logged << " journal lines for " << updates << " updates";
    wallAlone += logged == updates - 1 ? 1 : 0;
    mostUpdates = std::max(mostUpdates, updates);
  }
  EXPECT_GT(mostUpdates, 0);
  RecordProperty("kills_between_the_wall_and_its_line", wallAlone);
}

TEST(WallCrash, ADoorKilledJustAfterItsEnterLeavesTheOldWallOrTheNew) {
  const int trials = Scaled(25, 300);
  Board board(1);
  std::mt19937 random(20240602);
  std::uniform_int_distribution<long> delay(0, 2000);  // microseconds
  WallEntries wall = Board::FirstEntries();
  int written = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Entry entry{1, 100 + trial};
    SCOPED_TRACE(EntryLine(entry));
    std::unique_ptr<DoorProcess> door = board.StartDoor(1);
    ASSERT_TRUE(door);
    CallerScript caller(*door);
    ASSERT_TRUE(caller.ChooseSay() && caller.WaitForInputBar() && caller.Type(EntryLine(entry)))
        << caller.failure;
    ASSERT_TRUE(caller.PressEnter());
    Pause(delay(random));
    door->Signal(SIGKILL);
    door->WaitForExit(10);

    const std::string bytes = board.ReadWall();
    ASSERT_EQ(bytes.substr(kWallBytes), WallTail());
    const WallReading reading = ReadEntries(bytes);
    ASSERT_EQ(reading.error, "");
    WallEntries updated;
    std::copy(wall.begin() + 1, wall.end(), updated.begin());
    updated.back() = entry;
    ASSERT_TRUE(reading.entries == wall || reading.entries == updated) << "a half-done update";
    written += reading.entries == updated ? 1 : 0;
    wall = reading.entries;
  }
  RecordProperty("updates_done_before_the_kill", written);
}

}  // namespace
}  // namespace stress
