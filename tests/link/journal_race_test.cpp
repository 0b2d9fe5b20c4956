// SPDX-License-Identifier: MIT
// Nodes posting while natterlink exports, on real files: the door's locked
// update with its journal against export's take of the journal. Every entry
// leaves in exactly one packet, in the order it was posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "common/link_journal.h"
#include "common/wall_file.h"
#include "link/link_run.h"
#include "platform/posix/posix_link_host.h"
#include "tests/fixtures/temp_directory.h"

namespace {

// Runs six posting threads against one exporting thread and then reads the packets back to account
// for every line. The nodes call Post, which puts an entry on the wall and in the journal, while
// the exporter repeats the export command until the shared counter says that no node is left. One
// more export follows once all threads have joined, and only then are the packets read.
// QuietOutput collects error lines without a lock, which holds because the exporter thread alone
// writes to it until it is joined.
class QuietOutput : public platform::Output {
 public:
  void Line(std::string_view) override {}
  void ErrorLine(std::string_view line) override { errors += std::string(line) + "\n"; }
  std::string errors;
};

// What a node's door does for one entry when the link is configured.
void Post(platform::FileSystem& files, const std::string& dir, const std::string& text) {
  // A failed ASSERT below leaves only this function, so the node's thread goes on to its next
  // entry and still counts itself out at the end.
  const JournalEntry entry{'1', "Node", text};
  ASSERT_EQ(PostToWall(files, dir + "/CONVERS.TXT", {"`%Node `%says", text},
                       [&](std::optional<platform::ShareMode> share) {
                         // The journal line is written inside PostToWall's callback and not after
                         // it returns; otherwise another node could post in between, and wall and
                         // journal would disagree about the order.
                         return WriteToJournal(files, dir + "/NATLINK.JRN", entry, share);
                       }),
            platform::FileError::kNone);
}

TEST(JournalRace, NodesPostingWhileExportsRunLoseAndDoubleNothing) {
  constexpr int kNodes = 6;
  constexpr int kEntries = 40;
  tests::TempDirectory dir;
  std::filesystem::create_directory(dir / "pkt");
  // JAM names a path where nothing was made: the configuration needs the key, but export must
  // return 0 without a base.
  tests::WriteBytes(dir / "NATLINK.CFG",
                    "ADDRESS 21:1/100\nUPLINK 21:1/1\nAREA NATTERBOARD\nORIGIN O\nTAG T\n"
                    "PACKETS " + (dir / "pkt") + "\nJAM " + (dir / "none") + "\n");
  platform::posix::PosixFileSystem files;
  platform::posix::PosixForeignFiles foreign;
  platform::posix::PosixCalendar calendar;
  QuietOutput output;
  platform::posix::PosixOwnFiles ownFiles;
  platform::posix::PosixCharsets charsets;
  platform::LinkHost host{files, foreign, calendar, output, ownFiles, charsets};

  // The counter starts at the full number before the exporter runs; counted up by the nodes
  // instead, it could be zero at the first look and end the loop at once.
  std::atomic<int> posting{kNodes};
  std::thread exporter([&] {
    while (posting.load() > 0) EXPECT_EQ(RunNatterlink(host, {"--dir", dir.path(), "export"}), 0);
  });
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      // Each node has a file system object of its own, so nodes and exporter meet only in the
      // files.
      platform::posix::PosixFileSystem own;
      for (int i = 0; i < kEntries; ++i) {
        Post(own, dir.path(), "node " + std::to_string(n) + " entry " + std::to_string(i));
      }
      --posting;
    });
  }
  for (std::thread& node : nodes) node.join();
  exporter.join();
  // The exporter's last run may have begun before the last post, so this run fetches what is left.
  EXPECT_EQ(RunNatterlink(host, {"--dir", dir.path(), "export"}), 0) << output.errors;

  // Every entry in exactly one packet; each node's in the order it posted.
  std::map<std::string, int> seen;
  std::map<int, int> next;
  std::vector<std::string> packets;
  for (const auto& file : std::filesystem::directory_iterator(dir / "pkt")) {
    packets.push_back(file.path().string());
  }
  // A directory is listed in no fixed order, and the order check below needs the packets as they
  // were made.
  std::sort(packets.begin(), packets.end());  // names follow the serials
  for (const std::string& packet : packets) {
    const std::string bytes = tests::ReadBytes(packet);
    for (std::size_t at = bytes.find("\rnode "); at != std::string::npos;
         at = bytes.find("\rnode ", at + 1)) {
      const std::string line = bytes.substr(at + 1, bytes.find('\r', at + 1) - at - 1);
      ++seen[line];
      // For "node 3 entry 12", the text from position 5 is "3 entry 12", where stoi stops at the
      // blank and gives 3; what follows the last blank gives 12.
      const int node = std::stoi(line.substr(5));
      const int entry = std::stoi(line.substr(line.rfind(' ') + 1));
      EXPECT_EQ(entry, next[node]) << line;
      // Set from the entry found and not counted up, so one missing entry is reported once and not
      // again for each later one.
      next[node] = entry + 1;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNodes * kEntries));
  for (const auto& [line, count] : seen) EXPECT_EQ(count, 1) << line;
  // The journal is parsed and not compared with an empty file, because an export leaves a marker
  // line in it that is no entry.
  EXPECT_TRUE(ParseJournal(tests::ReadBytes(dir / "NATLINK.JRN")).empty());
}

}  // namespace
