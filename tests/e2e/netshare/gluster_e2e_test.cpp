// SPDX-License-Identifier: MIT
// One BBS on two machines: the door directory on a GlusterFS volume, each
// machine with its own FUSE mount, real doors on both posting at once; then
// one machine killed, and one machine cut off while it holds the wall's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "common/link_journal.h"
#include "common/share_setting.h"
#include "platform/posix/posix_files.h"
#include "tests/e2e/netshare/gluster_rig.h"
#include "tests/e2e/netshare/share_check.h"
#include "tests/e2e/process_tools.h"

namespace netshare {
namespace {

using stress::Board;
using stress::Entry;

constexpr int kPerMachine = 20;       // nodes 1-20 run on a, 21-40 on b
constexpr int kAtOnce = 8;            // doors posting at once, half on each machine
constexpr int kRounds = 40;           // visits of each of those doors
constexpr int kBurst = 2 * kPerMachine;

// The wall as a door on the machine reads it: under a shared lock, past this
// machine's cached copy.
std::string ReadFromServer(const std::string& path) {
  platform::posix::PosixFileSystem files;
  auto opened = files.OpenRecordFile(path, platform::LockMode::kShared, kVisitSeconds,
                                     platform::ShareMode::kNetwork);
  if (!opened.ok()) return "(" + std::string(platform::Describe(opened.error)) + ")";
  return platform::ReadAll(*opened.value).value;
}

class GlusterShare : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    rig_ = GlusterRig::Make(whyNot);
    if (!rig_) GTEST_SKIP() << "the GlusterFS tests cannot run here: " << whyNot;
    onA_ = std::make_unique<Board>(kPerMachine, rig_->a().mount + "/");
    onB_ = std::make_unique<Board>(2 * kPerMachine, rig_->b().mount + "/");
    // With the link's configuration there the doors journal every entry.
    std::ofstream(rig_->a().mount + "/NATLINK.CFG") << "; journal every entry\r\n";
  }
  void TearDown() override {
    if (HasFailure() && rig_) std::cerr << rig_->Logs();
  }

  const Board& BoardOf(int node) const { return node <= kPerMachine ? *onA_ : *onB_; }
  std::string Wall(const Client& on) const { return ReadFromServer(on.mount + "/CONVERS.TXT"); }
  // The journal grows, and a client may not know its newest size yet.
  std::string Journal() const { return rig_->ServerFile("NATLINK.JRN"); }

  // Each of `nodes` visits `rounds` times, all at once; the visits by door.
  std::vector<std::vector<Visit>> PostAtOnce(const std::vector<int>& nodes, int rounds) {
    std::vector<std::vector<Visit>> visits(nodes.size());
    std::vector<std::thread> doors;
    for (std::size_t d = 0; d < nodes.size(); ++d) {
      doors.emplace_back([&, d] {
        for (int round = 0; round < rounds; ++round) {
          visits[d].push_back(PostEntry(BoardOf(nodes[d]), Entry{nodes[d], next_++}));
        }
      });
    }
    for (std::thread& door : doors) door.join();
    return visits;
  }

  std::unique_ptr<GlusterRig> rig_;
  std::unique_ptr<Board> onA_;
  std::unique_ptr<Board> onB_;
  std::atomic<long> next_{100};
};

void ExpectAllSaved(const std::vector<std::vector<Visit>>& doors) {
  for (const auto& door : doors) {
    for (const Visit& visit : door) {
      SCOPED_TRACE(stress::EntryLine(visit.entry));
      EXPECT_TRUE(visit.posted) << visit.failure << "\n" << visit.errors;
      EXPECT_TRUE(visit.status.IsExit(0)) << visit.status.Describe() << "\n" << visit.errors;
    }
  }
}

std::size_t Count(const std::vector<std::vector<Visit>>& doors) {
  std::size_t count = 0;
  for (const auto& door : doors) count += door.size();
  return count;
}

TEST_F(GlusterShare, DoorsOnBothMachinesPostingAtOnceLoseNothing) {
  std::vector<int> eight;
  for (int d = 0; d < kAtOnce / 2; ++d) {
    eight.push_back(1 + d);                // on a
    eight.push_back(kPerMachine + 1 + d);  // on b
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::vector<Visit>> doors = PostAtOnce(eight, kRounds);
  std::vector<int> forty;
  for (int node = 1; node <= kBurst; ++node) forty.push_back(node);
  for (auto& door : PostAtOnce(forty, 1)) doors.push_back(std::move(door));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  ExpectAllSaved(doors);
  // Read back through the other machine than the one that wrote last.
  const std::string journal = Journal();
  ExpectNothingLost(doors, Wall(rig_->a()), journal);
  EXPECT_EQ(JournalHistory(journal).size(), Count(doors)) << "entries the doors never saved";
  EXPECT_EQ(Wall(rig_->a()), Wall(rig_->b()));
  std::cout << Count(doors) << " updates over both mounts in " << seconds << " s\n";
}

TEST_F(GlusterShare, AKilledMachineLeavesTheOtherGoingOn) {
  std::vector<std::vector<Visit>> onA(kAtOnce / 2);
  std::atomic<bool> killed{false};
  std::vector<std::thread> doors;
  for (int d = 0; d < kAtOnce / 2; ++d) {
    doors.emplace_back([&, d] {
      // Machine a's doors post until their machine is gone and one more.
      for (bool last = false; !last;) {
        last = killed;
        onA[static_cast<std::size_t>(d)].push_back(PostEntry(*onA_, Entry{1 + d, next_++}));
      }
    });
  }
  const std::vector<std::vector<Visit>> before = PostAtOnce({21, 22, 23, 24}, 5);
  rig_->Kill(rig_->a());
  killed = true;
  const std::vector<std::vector<Visit>> after = PostAtOnce({21, 22, 23, 24}, 10);
  for (std::thread& door : doors) door.join();

  // No door of the killed machine hung, and the other machine lost nothing.
  for (const auto& door : onA) {
    for (const Visit& visit : door) {
      EXPECT_TRUE(visit.status.ended) << "a door of the killed machine hung";
    }
  }
  ExpectAllSaved(before);
  ExpectAllSaved(after);
  std::vector<std::vector<Visit>> all = onA;
  for (std::size_t d = 0; d < before.size(); ++d) {
    std::vector<Visit> door = before[d];
    door.insert(door.end(), after[d].begin(), after[d].end());
    all.push_back(door);
  }
  ExpectNothingLost(all, Wall(rig_->b()), Journal(), /*checkShownWalls=*/false);
}

// How many times each entry was sent in the packets of `directory`.
std::map<long, int> EntriesInPackets(const std::string& directory) {
  std::map<long, int> sent;
  for (const auto& file : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t at = bytes.find("\rentry "); at != std::string::npos;
         at = bytes.find("\rentry ", at + 1)) {
      long sequence = 0;
      if (std::sscanf(bytes.c_str() + at, "\rentry %ld", &sequence) == 1) ++sent[sequence];
    }
  }
  return sent;
}

// The wall link exports on machine b again and again while doors post on
// both machines: b must read the journal as the server has it, or it empties
// the journal of the lines machine a wrote since b last looked.
TEST_F(GlusterShare, ExportsOnOneMachineWhileBothPostSendEveryEntryOnce) {
  const std::string packets = e2e::MakeTempDirectory("natter-gluster-packets-");
  std::ofstream(rig_->b().mount + "/NATLINK.CFG")
      << "ADDRESS 21:1/100\nUPLINK 21:1/1\nAREA NATTERBOARD\nORIGIN Owl BBS\nTAG Owl\n"
         "PACKETS " << packets << "\nJAM " << packets << "/none\n";
  const std::string exportOnB = std::string(NATTERLINK_PROGRAM) + " --dir " +
                                e2e::ShellQuote(rig_->b().mount) + " export";
  std::atomic<bool> posting{true};
  std::vector<std::string> failures;
  std::thread exporter([&] {
    for (bool last = false; !last;) {
      last = !posting;
      int status = 0;
      const std::string said = e2e::RunCommand({"/bin/sh", "-c", exportOnB + " 2>&1"}, &status);
      if (status != 0) failures.push_back(said);
    }
  });
  const std::vector<std::vector<Visit>> doors = PostAtOnce({1, 2, 3, 21, 22}, 12);
  posting = false;
  exporter.join();

  ExpectAllSaved(doors);
  EXPECT_EQ(failures, std::vector<std::string>{});
  const std::map<long, int> sent = EntriesInPackets(packets);
  for (const auto& door : doors) {
    for (const Visit& visit : door) {
      EXPECT_EQ(sent.count(visit.entry.sequence) ? sent.at(visit.entry.sequence) : 0, 1)
          << stress::EntryLine(visit.entry) << " was not sent once";
    }
  }
  EXPECT_EQ(sent.size(), Count(doors)) << "entries sent that no door saved";
  EXPECT_TRUE(ParseJournal(Journal()).empty()) << Journal();
  e2e::RemoveTree(packets);
}

// The wall link empties the journal by putting a new file in its place.
// Machine a, which looked at the old one a moment before, must write its
// next line into the new one, not into the file that is gone.
TEST_F(GlusterShare, AJournalReplacedOnOneMachineIsTheOneTheOtherWritesTo) {
  std::ofstream(rig_->a().mount + "/NATSHARE.CFG") << "NETWORK\r\n";
  platform::posix::PosixFileSystem files;
  const std::string onA = rig_->a().mount + "/NATLINK.JRN";
  const std::string onB = rig_->b().mount + "/NATLINK.JRN";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string line = "entry " + std::to_string(round) + " node 1";
    ASSERT_TRUE(ReadDoorFile(files, onA).ok());
    ASSERT_EQ(files.ReplaceFile(onB, JournalMarker("00000001.PKT")), platform::FileError::kNone);
    ASSERT_EQ(AppendToJournal(files, onA, {'1', "Ann", line}), platform::FileError::kNone);
    EXPECT_EQ(ParseJournal(Journal()).size(), 1u) << Journal();
  }
}

TEST_F(GlusterShare, ALockHolderCutOffHoldsTheOthersOffUntilItIsBack) {
  LockHolder holder(rig_->a().mount + "/CONVERS.TXT");
  ASSERT_TRUE(holder.Holding());
  rig_->CutOff(rig_->a());
  const std::string before = rig_->ServerFile("CONVERS.TXT");

  // Machine b's door waits its bounded time, says so, and writes nothing.
  const auto start = std::chrono::steady_clock::now();
  const Visit refused = PostEntry(*onB_, Entry{21, next_++});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(refused.status.IsExit(1)) << refused.status.Describe();
  EXPECT_EQ(refused.errors,
            "File locked by another process\nFile: " + rig_->b().mount + "/CONVERS.TXT\n");
  EXPECT_GE(seconds, 5.0);
  EXPECT_EQ(rig_->ServerFile("CONVERS.TXT"), before);

  // Once machine a is back and lets go, b's doors go on.
  rig_->Reconnect(rig_->a());
  ASSERT_TRUE(holder.LetGo()) << "the holder could not let go";
  const std::vector<std::vector<Visit>> doors = PostAtOnce({1, 21}, 2);
  ExpectAllSaved(doors);
  ExpectNothingLost(doors, Wall(rig_->b()), Journal());
}

}  // namespace
}  // namespace netshare
