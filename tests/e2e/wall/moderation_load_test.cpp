// SPDX-License-Identifier: MIT
// natterwall remove and clear while real doors post, with the wall link
// configured: no entry but the one removed is lost, the journal keeps
// exactly what is on the wall, and a reader under the wall's shared lock
// never sees a torn wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "common/link_journal.h"
#include "platform/posix/posix_files.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/wall/wall_rig.h"
#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"

namespace {

using stress::Entry;

constexpr std::size_t kEntryBytes = 2 * stress::kRecordBytes;

// The entries of the sixteen records, oldest first, blank ones left out;
// false when a pair of records is neither blank nor one whole entry.
bool WallEntries(std::string_view wall, std::vector<Entry>& entries, std::string& error) {
  entries.clear();
  for (std::size_t at = 0; at < stress::kWallBytes; at += kEntryBytes) {
    const std::string_view pair = wall.substr(at, kEntryBytes);
    if (pair.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) continue;
    // One pair as a whole wall's last entry, read by the board's own reader.
    const std::string padded =
        stress::WallRecords(stress::Board::FirstEntries()).substr(kEntryBytes) + std::string(pair);
    const stress::WallReading reading = stress::ReadEntries(padded);
    if (!reading.error.empty()) {
      error = reading.error;
      return false;
    }
    entries.push_back(reading.entries.back());
  }
  return true;
}

std::vector<Entry> Sorted(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
  return entries;
}

// The journal's waiting entries, as entries of the board.
std::vector<Entry> JournalEntries(const std::string& bytes) {
  std::vector<Entry> entries;
  for (const JournalEntry& line : ParseJournal(bytes)) {
    Entry entry;
    if (std::sscanf(line.text.c_str(), "entry %ld node %d", &entry.sequence, &entry.node) == 2)
      entries.push_back(entry);
  }
  return entries;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class ModerationUnderLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::path(board_.WallPath()).parent_path().string();
    std::ofstream(directory_ + "/NATLINK.CFG") << "ADDRESS 21:1/100\r\n";
    reader_ = std::thread([this] { Read(); });
  }
  void TearDown() override {
    reading_ = false;
    reader_.join();
    for (const std::string& fault : faults_) ADD_FAILURE() << fault;
    EXPECT_GT(reads_, 0);
  }

  // Follows the wall under its shared lock, as a door shows it.
  void Read() {
    platform::posix::PosixFileSystem files;
    while (reading_) {
      auto opened = files.OpenRecordFile(board_.WallPath(), platform::LockMode::kShared, 5);
      if (!opened.ok()) continue;
      const auto bytes = opened.value->Read(0, stress::kWallBytes);
      opened.value.reset();
      std::vector<Entry> entries;
      std::string error;
      if (bytes.ok() && !WallEntries(bytes.value, entries, error) && faults_.size() < 5) {
        faults_.push_back("a torn wall: " + error);
      }
      ++reads_;
    }
  }

  // `count` doors post at once, one entry each; the entries they posted.
  std::vector<Entry> PostAll(int count, long firstSequence,
                             const std::function<void()>& meanwhile) {
    std::vector<Entry> posted(static_cast<std::size_t>(count));
    std::vector<std::thread> doors;
    for (int i = 0; i < count; ++i) {
      doors.emplace_back([&, i] {
        const Entry entry{i + 1, firstSequence + i};
        std::unique_ptr<stress::DoorProcess> door = board_.StartDoor(entry.node);
        stress::CallerScript caller(*door);
        if (caller.Post(stress::EntryLine(entry)) && door->WaitForExit(60).IsExit(0)) {
          posted[static_cast<std::size_t>(i)] = entry;
        }
      });
    }
    meanwhile();
    for (std::thread& door : doors) door.join();
    return posted;
  }

  // natterwall with `arguments` on the board's door directory.
  std::string Natterwall(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", directory_});
    int status = -1;
    const std::string out = wallrig::Natterwall(arguments, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }

  stress::Board board_{12};
  std::string directory_;
  std::atomic<bool> reading_{true};
  std::atomic<long> reads_{0};
  std::vector<std::string> faults_;
  std::thread reader_;
};

TEST_F(ModerationUnderLoad, RemoveWhileDoorsPostLosesNoOtherEntry) {
  Natterwall({"clear"});
  // Seven posts and two removals on a cleared wall: nothing can drop off the
  // top, so what is left is exactly what was posted less what was removed.
  std::vector<Entry> removed;
  const std::vector<Entry> posted = PostAll(7, 100, [&] {
    for (int i = 0; i < 2; ++i) {
      for (const e2e::Deadline soon(30); !soon.Passed();) {
        std::vector<Entry> entries;
        std::string error;
        if (WallEntries(board_.ReadWall(), entries, error) &&
            entries.size() > static_cast<std::size_t>(i))
          break;
        usleep(5000);
      }
      const std::string said = Natterwall({"remove", "1"});
      Entry entry;
      ASSERT_EQ(
          std::sscanf(said.c_str(), "natterwall: removed entry 1, Node%*d says: entry %ld node %d",
                      &entry.sequence, &entry.node),
          2)
          << said;
      EXPECT_NE(said.find("never sent"), std::string::npos) << said;
      removed.push_back(entry);
    }
  });
  for (const Entry& entry : posted) ASSERT_NE(entry.sequence, 0) << "a door did not post";
  std::vector<Entry> expected;
  for (const Entry& entry : posted) {
    if (std::find(removed.begin(), removed.end(), entry) == removed.end())
      expected.push_back(entry);
  }
  std::vector<Entry> left;
  std::string error;
  ASSERT_TRUE(WallEntries(board_.ReadWall(), left, error)) << error;
  EXPECT_EQ(Sorted(left), Sorted(expected));
  // The journal holds what the wall holds: the removed entries never leave.
  EXPECT_EQ(Sorted(JournalEntries(ReadFile(directory_ + "/NATLINK.JRN"))), Sorted(expected));
  // Records past the sixteenth stay as they are.
  EXPECT_EQ(board_.ReadWall().substr(stress::kWallBytes), stress::WallTail());
}

TEST_F(ModerationUnderLoad, ClearWhileDoorsPostKeepsWallAndJournalTogether) {
  const std::vector<Entry> posted = PostAll(8, 200, [&] {
    // Once the first posts are in, while the others go on.
    for (const e2e::Deadline soon(30); !soon.Passed();) {
      std::vector<Entry> entries;
      std::string error;
      if (WallEntries(board_.ReadWall(), entries, error) && !entries.empty()) break;
      usleep(1000);
    }
    Natterwall({"clear"});
  });
  std::vector<Entry> left;
  std::string error;
  ASSERT_TRUE(WallEntries(board_.ReadWall(), left, error)) << error;
  // What the clear took is gone from both; what came after it is in both.
  for (const Entry& entry : left) {
    EXPECT_NE(std::find(posted.begin(), posted.end(), entry), posted.end());
  }
  EXPECT_EQ(Sorted(JournalEntries(ReadFile(directory_ + "/NATLINK.JRN"))), Sorted(left));
  EXPECT_EQ(board_.ReadWall().substr(stress::kWallBytes), stress::WallTail());
}

}  // namespace
