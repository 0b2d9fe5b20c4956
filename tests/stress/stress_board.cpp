// SPDX-License-Identifier: MIT
#include "tests/stress/stress_board.h"

#include <stdlib.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/fixtures/node_files.h"

namespace stress {

namespace {

using fixtures::Lines;
using fixtures::Record;

// The name matches the one WriteNode puts in the node's drop file, and ReadEntries compares this
// record byte for byte, so the two must change together.
std::string Heading(int node) {
  return Record("`%Node" + std::to_string(node) + " `%says");
}

// Opening truncates, so nothing of a longer earlier file remains. The stream is a temporary that
// closes at the end of the statement, so a door started afterwards finds the bytes in the file.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty, which ReadEntries then reports as a wall of 0 bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers of a text record "`0entry <sequence> node <node>".
bool ParseText(std::string_view record, Entry& entry) {
  const std::string_view prefix = "`0entry ";
  if (!record.starts_with(prefix)) return false;
  const char* at = record.data() + prefix.size();
  const char* end = record.data() + record.size();
  auto [afterSequence, error] = std::from_chars(at, end, entry.sequence);
  // Six is the length of " node ". Without this check the comparison below could read past the end
  // of the record.
  if (error != std::errc() || end - afterSequence < 6) return false;
  if (std::string_view(afterSequence, 6) != " node ") return false;
  // Parsing stops at the first character that is no digit, so padding after the number passes, and
  // so would stray text. ReadEntries catches the latter by rebuilding the record. "`0entry 12 node
  // 3" gives sequence 12 and node 3.
  return std::from_chars(afterSequence + 6, end, entry.node).ec == std::errc();
}

}  // namespace

// ParseText reads this same wording back, so a change here needs one there.
std::string EntryLine(const Entry& entry) {
  return "entry " + std::to_string(entry.sequence) + " node " + std::to_string(entry.node);
}

std::string WallRecords(const WallEntries& entries) {
  std::string wall;
  for (const Entry& entry : entries) wall += Heading(entry.node) + Record("`0" + EntryLine(entry));
  return wall;
}

std::string WallTail() {
  std::string tail;
  // Each record carries its own number, so a shifted or swapped tail record shows up in a
  // comparison as well as an overwritten one.
  for (int record = 17; record < 17 + kTailRecords; ++record) {
    tail += Record("record " + std::to_string(record) + " is no part of the wall \xb0\xb1\xb2");
  }
  return tail;
}

// Only the first 1280 bytes (2 * 8 * 80) are looked at; a tail may follow. Reading stops at the
// first bad pair, so the entries mean something only while `error` is empty.
WallReading ReadEntries(std::string_view wall) {
  WallReading reading;
  if (wall.size() < kWallBytes) {
    reading.error = "the wall has " + std::to_string(wall.size()) + " bytes";
    return reading;
  }
  for (int i = 0; i < kWallEntries; ++i) {
    // Entry i takes records 2i and 2i + 1 counted from zero: for i = 1 the heading starts at byte
    // 160 and the text at byte 240.
    const std::string_view heading = wall.substr(2 * i * kRecordBytes, kRecordBytes);
    const std::string_view text = wall.substr((2 * i + 1) * kRecordBytes, kRecordBytes);
    Entry& entry = reading.entries[static_cast<std::size_t>(i)];
    // Rebuilt from its numbers, a valid entry gives back both records exactly.
    if (!ParseText(text, entry) || Record("`0" + EntryLine(entry)) != text ||
        Heading(entry.node) != heading) {
      reading.error = "records " + std::to_string(2 * i + 1) + " and " + std::to_string(2 * i + 2) +
                      " are no entry: \"" + std::string(heading) + "\" / \"" + std::string(text) +
                      "\"";
      return reading;
    }
  }
  return reading;
}

WallReading ReadShownEntries(std::string_view output) {
  const std::size_t banner = output.find("Natterboard ");
  // When the banner is missing, this search starts at npos and finds nothing, so one check below
  // covers both failures.
  std::size_t at = output.find("\r\n\r\n", banner);
  if (banner == std::string_view::npos || at == std::string_view::npos)
    return {{}, "no wall shown"};
  at += 4;
  // The colour sequences of the two codes an entry holds turn back into them.
  const auto unexpand = [](std::string line) {
    for (const auto& [sequence, code] :
         {std::pair{"\x1b[1;37;40m", "`%"}, {"\x1b[1;32;40m", "`0"}}) {
      // The loop ends because neither code contains an escape sequence, so every replacement
      // leaves one fewer to find.
      for (std::size_t i = line.find(sequence); i != std::string::npos; i = line.find(sequence)) {
        line.replace(i, std::string_view(sequence).size(), code);
      }
    }
    // The screen shows less than a whole record, so the line is made a record again before
    // ReadEntries applies its fixed offsets.
    return Record(line);
  };
  std::string wall;
  for (int record = 0; record < 2 * kWallEntries; ++record) {
    const std::size_t end = output.find("\r\n", at);
    if (end == std::string_view::npos) return {{}, "the wall shown breaks off"};
    wall += unexpand(std::string(output.substr(at, end - at)));
    at = end + 2;
  }
  return ReadEntries(wall);
}

Board::Board(int nodes, std::string wallDirectory) : wallDirectory_(std::move(wallDirectory)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "natter-stress-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so `pattern` holds the finished path
  // afterwards.
  if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  nodeDirectory_ = root_ + "/nodes";
  if (wallDirectory_.empty()) wallDirectory_ = root_ + "/wall/";
  wallPath_ = wallDirectory_ + "CONVERS.TXT";
  std::filesystem::create_directories(nodeDirectory_);
  std::filesystem::create_directories(wallDirectory_);
  // WriteNode uses the node and wall directories, so both are set and created first. Nodes count
  // from 1, which leaves node 0 to the first entries; a board of 0 nodes has just a wall.
  for (int node = 1; node <= nodes; ++node) WriteNode(node);
  WriteWall(WallRecords(FirstEntries()) + WallTail());
}

Board::~Board() {
  std::error_code ignored;
  // A wall directory given by the caller outside the root stays. The error_code form keeps a
  // failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::string Board::ErrorLog(int node) const {
  return root_ + "/stderr." + std::to_string(node);
}

std::string Board::ReadErrorLog(int node) const {
  return ReadFile(ErrorLog(node));
}

WallEntries Board::FirstEntries() {
  WallEntries entries;
  for (int i = 0; i < kWallEntries; ++i) entries[static_cast<std::size_t>(i)] = {0, i + 1};
  return entries;
}

void Board::WriteWall(std::string_view bytes) const {
  WriteFile(wallPath_, bytes);
}

std::string Board::ReadWall() const {
  return ReadFile(wallPath_);
}

std::unique_ptr<DoorProcess> Board::StartDoor(int node, Connection connection) const {
  return DoorProcess::Start(nodeDirectory_, node, ErrorLog(node), connection);
}

// The node's link file (DOOR.SYS maps, the caller on the BBS's connection),
// its main configuration file naming the wall's directory, and its drop file.
void Board::WriteNode(int node) const {
  const std::string n = std::to_string(node);
  const std::string dropDirectory = root_ + "/drop" + n;
  std::filesystem::create_directories(dropDirectory);
  WriteFile(nodeDirectory_ + "/LINKTO." + n,
            Lines(fixtures::DoorSysLinkLines(dropDirectory + "/DOOR.SYS", "1")));
  WriteFile(nodeDirectory_ + "/SETUP." + n, Record(wallDirectory_));
  // Indexes count from zero, so drop[9] is the file's tenth line. Lines not set here are written
  // empty to keep the others in their places.
  std::vector<std::string> drop(20);
  drop[0] = "COM1:";
  drop[1] = "38400";
  drop[9] = "Node" + n;
  drop[18] = "45";
  drop[19] = "GR";
  WriteFile(dropDirectory + "/DOOR.SYS", Lines(drop));
}

}  // namespace stress
