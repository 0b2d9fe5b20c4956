// SPDX-License-Identifier: MIT
// Visits of real doors on a shared wall, and what they must leave: every
// entry a door said it saved is in the journal once, in its door's order,
// every wall a door showed is eight entries in a row of that history, and
// the wall ends as its last eight.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/stress/stress_board.h"

namespace netshare {

inline constexpr double kVisitSeconds = 60;  // the longest a visit may take here

struct Visit {
  stress::Entry entry;
  bool posted = false;  // Enter was sent
  stress::ExitStatus status;
  std::string failure;
  std::string errors;            // what the door wrote to standard error
  stress::WallReading shown;     // the wall the door showed
};

// One visit of `entry.node` on `board`: say, the entry's line, Enter.
Visit PostEntry(const stress::Board& board, const stress::Entry& entry);

// The entries of NATLINK.JRN's bytes, oldest first.
std::vector<stress::Entry> JournalHistory(const std::string& journal);

// Checks the visits (each list one door's, in order) against the journal
// and the wall: `wall` and `journal` as read at the end. Without
// `checkShownWalls` the walls the doors showed are not held against the
// journal: a machine killed between the wall's write and the journal's leaves
// an entry on the wall that the journal never got.
void ExpectNothingLost(const std::vector<std::vector<Visit>>& doors, const std::string& wall,
                       const std::string& journal, bool checkShownWalls = true);

// A child process holding an exclusive lock on the file `path` (through the
// mount of one machine) until told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Holding() const { return holding_; }
  // Lets go of the lock and waits until the holder has ended.
  bool LetGo();

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

}  // namespace netshare
