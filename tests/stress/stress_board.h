// SPDX-License-Identifier: MIT
// A BBS of many nodes on a temporary directory: the node files of every node
// side by side in one directory (LINKTO.n, SETUP.n), a DOOR.SYS per node for
// a remote caller on the BBS's connection, and one wall for all of them.
//
// The entries the tests post say who posted them and when: node k's caller
// is "Node<k>", and each line is "entry <sequence> node <k>" with a sequence
// number no other entry has, so a wall shows which updates it holds.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/stress/door_process.h"

namespace stress {

inline constexpr int kWallEntries = 8;
inline constexpr std::size_t kRecordBytes = 80;
inline constexpr std::size_t kWallBytes = 2 * kWallEntries * kRecordBytes;
inline constexpr int kTailRecords = 4;  // records 17 to 20, which no update may touch

struct Entry {
  int node = 0;
  long sequence = 0;
  bool operator==(const Entry&) const = default;
};
using WallEntries = std::array<Entry, kWallEntries>;

// The line the caller types for an entry.
std::string EntryLine(const Entry& entry);
// How a failed check shows an entry.
inline void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "entry " << entry.sequence << " node " << entry.node;
}

// Records 1 to 16 holding `entries` as the door writes them, oldest first.
std::string WallRecords(const WallEntries& entries);
// Records 17 to 20: bytes that must stay as they are.
std::string WallTail();

// The entries of a wall's records 1 to 16, each heading checked against its
// text; `error` says what is wrong with a wall that is no valid wall.
struct WallReading {
  WallEntries entries{};
  std::string error;
};
WallReading ReadEntries(std::string_view wall);
// The entries of the wall a door showed its caller, read back from its output
// (the sixteen lines after the banner, each a record's first 78 bytes).
WallReading ReadShownEntries(std::string_view output);

class Board {
 public:
  // The wall lies in `wallDirectory` (its path with a separator at the end)
  // when one is given, in a directory of the board's own otherwise.
  explicit Board(int nodes, std::string wallDirectory = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const std::string& NodeDirectory() const { return nodeDirectory_; }
  const std::string& WallPath() const { return wallPath_; }
  std::string ErrorLog(int node) const;
  std::string ReadErrorLog(int node) const;

  // The first wall: eight entries of node 0 (sequences 1 to 8) and the tail.
  static WallEntries FirstEntries();
  void WriteWall(std::string_view bytes) const;
  std::string ReadWall() const;

  std::unique_ptr<DoorProcess> StartDoor(int node,
                                         Connection connection = Connection::kPipes) const;

 private:
  void WriteNode(int node) const;

  std::string root_;
  std::string nodeDirectory_;
  std::string wallDirectory_;
  std::string wallPath_;
};

}  // namespace stress
