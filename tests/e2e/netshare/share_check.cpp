// SPDX-License-Identifier: MIT
#include "tests/e2e/netshare/share_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/link_journal.h"
#include "tests/e2e/process_tools.h"
#include "tests/stress/caller_script.h"

namespace netshare {

// Runs real doors against a shared wall and judges what they left behind. PostEntry takes one door
// through one caller's visit and gathers how it ended in a Visit; a door that does not start comes
// back with failure set and posted false. ExpectNothingLost holds such visits against the history
// that JournalHistory reads from the journal, and LockHolder supplies a rival lock from a child
// process steered through two pipes.
Visit PostEntry(const stress::Board& board, const stress::Entry& entry) {
  Visit visit{entry, false, {}, {}, {}, {}};
  std::unique_ptr<stress::DoorProcess> door = board.StartDoor(entry.node);
  if (!door) {
    visit.failure = "the door did not start";
    return visit;
  }
  stress::CallerScript caller(*door);
  caller.stepSeconds = kVisitSeconds;
  if (caller.Post(stress::EntryLine(entry))) visit.posted = true;
  visit.status = door->WaitForExit(kVisitSeconds);
  visit.failure = caller.failure;
  visit.errors = board.ReadErrorLog(entry.node);
  visit.shown = stress::ReadShownEntries(door->Output());
  return visit;
}

std::vector<stress::Entry> JournalHistory(const std::string& journal) {
  std::vector<stress::Entry> history;
  for (const JournalEntry& line : ParseJournal(journal)) {
    stress::Entry entry;
    // Both numbers must be read; any other line fails the test, but the rest of the journal is
    // still parsed.
    if (std::sscanf(line.text.c_str(), "entry %ld node %d", &entry.sequence, &entry.node) == 2) {
      history.push_back(entry);
    } else {
      ADD_FAILURE() << "a journal line that no door wrote: " << line.text;
    }
  }
  return history;
}

void ExpectNothingLost(const std::vector<std::vector<Visit>>& doors, const std::string& wall,
                       const std::string& journal, bool checkShownWalls) {
  const std::vector<stress::Entry> journaled = JournalHistory(journal);
  // What the wall held before, then every update in the order it was made.
  std::vector<stress::Entry> history;
  for (const stress::Entry& first : stress::Board::FirstEntries()) history.push_back(first);
  history.insert(history.end(), journaled.begin(), journaled.end());
  std::map<long, std::size_t> place;
  for (std::size_t i = 0; i < history.size(); ++i) {
    // emplace refuses a sequence it already has, which is how a double save shows; the first place
    // is kept.
    EXPECT_TRUE(place.emplace(history[i].sequence, i).second)
        << "entry " << history[i].sequence << " was saved twice";
  }
  std::size_t saved = 0;
  for (const std::vector<Visit>& door : doors) {
    std::size_t previous = 0;
    for (const Visit& visit : door) {
      // Other visits may or may not have reached the journal, so they are not counted, and the
      // journal may hold more than saved.
      if (!visit.posted || !visit.status.IsExit(0)) continue;
      ++saved;
      SCOPED_TRACE(stress::EntryLine(visit.entry));
      ASSERT_EQ(place.count(visit.entry.sequence), 1u) << "a saved entry is lost";
      // Starting from 0 works because the wall's first entries fill the front of the history, so a
      // journaled one has a higher place.
      EXPECT_GT(place[visit.entry.sequence], previous) << "a door's entries out of order";
      previous = place[visit.entry.sequence];
      EXPECT_EQ(visit.shown.error, "") << "a torn wall was shown";
      if (!checkShownWalls) continue;
      EXPECT_NE(std::search(history.begin(), history.end(), visit.shown.entries.begin(),
                            visit.shown.entries.end()),
                history.end())
          << "a wall no update left was shown";
    }
  }
  EXPECT_GE(journaled.size(), saved);
  const stress::WallReading final = stress::ReadEntries(wall);
  ASSERT_EQ(final.error, "") << "the wall is torn";
  // Guards the subtraction below: with 10 entries of history and 8 on the wall, the comparison
  // starts at index 2.
  ASSERT_GE(history.size(), final.entries.size());
  EXPECT_TRUE(std::equal(final.entries.begin(), final.entries.end(),
                         history.end() - static_cast<long>(final.entries.size())))
      << "the wall does not end with the last entries saved";
}

LockHolder::LockHolder(const std::string& path) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    const char answer = fd >= 0 && fcntl(fd, F_OFD_SETLK, &request) == 0 ? '1' : '0';
    char go = 0;
    // The child keeps the lock while it blocks in this read, until LetGo writes a byte.
    if (write(ready[1], &answer, 1) != 1 || read(release[0], &go, 1) != 1) _exit(1);
    close(fd);
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies without answering ends the
  // read below instead of blocking it.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 0;
  holding_ = read(ready[0], &answer, 1) == 1 && answer == '1';
  close(ready[0]);
}

LockHolder::~LockHolder() {
  LetGo();
  if (pid_ > 0) e2e::KillChild(pid_);
}

bool LockHolder::LetGo() {
  if (release_ < 0) return true;
  (void)!write(release_, "!", 1);
  close(release_);
  release_ = -1;
  const bool ended = e2e::WaitForChild(pid_, kVisitSeconds).ended;
  // If the wait runs out, the pid is kept so that the destructor can kill the child.
  if (ended) pid_ = -1;
  return ended;
}

}  // namespace netshare
