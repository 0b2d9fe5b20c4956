// SPDX-License-Identifier: MIT
// Many nodes post to one wall at once through real doors, while a reader
// follows the wall under a shared lock: no update is lost or doubled, no
// reader ever sees a half-shifted wall, and records past 16 stay untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"
#include "tests/stress/stress_scale.h"
#include "tests/stress/wall_watcher.h"

namespace stress {
namespace {

struct VisitRecord {
  Entry entry;
  bool posted = false;  // Enter was sent
  ExitStatus status;
  std::string failure;
  WallReading shown;  // the wall the door showed its caller
};

VisitRecord Visit(const Board& board, WallWatcher& watcher, const Entry& entry) {
  VisitRecord record{entry, false, {}, {}, {}};
  std::unique_ptr<DoorProcess> door = board.StartDoor(entry.node);
  if (!door) {
    record.failure = "the door did not start";
    return record;
  }
  CallerScript caller(*door);
  if (caller.ChooseSay() && caller.WaitForInputBar() && caller.Type(EntryLine(entry))) {
    watcher.TakePass();
    record.posted = caller.PressEnter();
    record.status = door->WaitForExit(30);
    watcher.ReturnPass();
  } else {
    record.status = door->WaitForExit(30);
  }
  record.failure = caller.failure;
  record.shown = ReadShownEntries(door->Output());
  return record;
}

// Whether `entries` stand one after the other somewhere in `history`.
bool IsWindowOf(const WallEntries& entries, const std::vector<Entry>& history) {
  return std::search(history.begin(), history.end(), entries.begin(), entries.end()) !=
         history.end();
}

TEST(WallStress, EveryNodePostsAndNoUpdateIsLostOrDoubled) {
  const int nodes = Scaled(20, 99);
  const int visits = Scaled(5, 50);
  Board board(nodes);
  chmod(board.WallPath().c_str(), 0640);
  WallWatcher watcher(board.WallPath(), Board::FirstEntries());

  std::atomic<long> nextSequence{100};
  std::vector<std::vector<VisitRecord>> records(static_cast<std::size_t>(nodes));
  std::vector<std::thread> callers;
  for (int node = 1; node <= nodes; ++node) {
    callers.emplace_back([&, node] {
      for (int visit = 0; visit < visits; ++visit) {
        records[static_cast<std::size_t>(node - 1)].push_back(
            Visit(board, watcher, Entry{node, nextSequence++}));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  watcher.Stop();

  for (const std::string& error : watcher.Errors()) ADD_FAILURE() << error;
  ASSERT_EQ(watcher.History().Gaps(), 0) << "the watcher missed eight updates in a row";
  const std::vector<Entry>& history = watcher.History().Entries();
  std::map<long, std::size_t> place;  // sequence -> index in the history
  for (std::size_t i = 0; i < history.size(); ++i) place[history[i].sequence] = i;

  std::size_t posted = 0;
  for (const auto& node : records) {
    long previous = -1;
    for (const VisitRecord& visit : node) {
      SCOPED_TRACE(EntryLine(visit.entry));
      EXPECT_TRUE(visit.posted) << visit.failure << "\n" << board.ReadErrorLog(visit.entry.node);
      EXPECT_TRUE(visit.status.IsExit(0)) << visit.status.Describe();
      EXPECT_EQ(visit.shown.error, "");
      EXPECT_TRUE(IsWindowOf(visit.shown.entries, history)) << "a wall no update left";
      const bool done = visit.posted && visit.status.IsExit(0);
      ASSERT_EQ(place.count(visit.entry.sequence), done ? 1U : 0U);
      if (!done) continue;
      ++posted;
      // A node's visits follow one another, and so do its entries.
      const auto at = static_cast<long>(place[visit.entry.sequence]);
      EXPECT_GT(at, previous);
      previous = at;
    }
  }
  EXPECT_EQ(history.size(), kWallEntries + posted) << "entries on the wall that no visit posted";

  const std::string wall = board.ReadWall();
  EXPECT_EQ(wall.size(), kWallBytes + kTailRecords * kRecordBytes);
  const WallReading final = ReadEntries(wall);
  ASSERT_EQ(final.error, "");
  EXPECT_TRUE(std::equal(final.entries.begin(), final.entries.end(), history.end() - kWallEntries));
  struct stat status {};
  ASSERT_EQ(stat(board.WallPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
}

}  // namespace
}  // namespace stress
