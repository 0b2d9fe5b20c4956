// SPDX-License-Identifier: MIT
// A reader of the wall beside the doors: whenever the wall changes (and at
// least ten times a second) it reads it under a shared open-file lock, as the
// door's own reader does, and follows its history. Every snapshot must be a
// valid wall with its tail untouched, and must follow from the one before by
// entries shifted in at the bottom: an entry that vanishes out of turn, comes
// back or appears twice is a lost or doubled update.
//
// So that no update goes unseen however fast the doors are, a caller takes a
// pass before it presses Enter and returns it once its door has ended; the
// watcher hands the pass on only after a snapshot begun after that end. An
// update happens between its Enter and its door's end, so the updates between
// two snapshots belong to doors that all hold a pass at once: with seven
// passes, at most seven, and every update stays in sight.
#pragma once

#include <mutex>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/stress/stress_board.h"

namespace stress {

// The wall's history as far as snapshots show it.
class WallHistory {
 public:
  explicit WallHistory(const WallEntries& first);
  // Takes the next snapshot; says what is wrong when it cannot follow.
  std::string Follow(const WallEntries& next);
  // Every entry seen, oldest first.
  const std::vector<Entry>& Entries() const { return entries_; }
  // Snapshots between which eight or more updates went unseen: the history
  // cannot be checked across them.
  int Gaps() const { return gaps_; }

 private:
  std::string Append(const Entry& entry);

  std::vector<Entry> entries_;
  std::set<long> sequences_;
  int gaps_ = 0;
};

class WallWatcher {
 public:
  WallWatcher(std::string wallPath, const WallEntries& first);
  ~WallWatcher();
  WallWatcher(const WallWatcher&) = delete;
  WallWatcher& operator=(const WallWatcher&) = delete;

  // Waits for a pass (before Enter) and returns it (after the door ended).
  void TakePass();
  void ReturnPass();

  // Takes a last snapshot and stops.
  void Stop();
  const WallHistory& History() const { return history_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  int Snapshots() const { return snapshots_; }

 private:
  void Watch();
  void Snapshot(int fd);
  void HandOnPasses(long snapshot);

  std::string wallPath_;
  WallHistory history_;
  WallEntries last_;
  std::vector<std::string> errors_;
  int snapshots_ = 0;
  int stopFd_ = -1;  // an eventfd: readable once Stop was called
  int wakeFd_ = -1;  // an eventfd: readable when a pass was returned
  std::counting_semaphore<kWallEntries - 1> passes_{kWallEntries - 1};
  std::mutex mutex_;
  long snapshotsBegun_ = 0;
  std::vector<long> returned_;  // passes returned, by snapshotsBegun_ at the time
  std::thread thread_;
};

}  // namespace stress
