// SPDX-License-Identifier: MIT
#include "bench/bench_nodes.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "bench/bench_process.h"

namespace bench {

namespace {

// Builds a node directory from the demo templates, and writes and reads wall files. Templates are
// split into lines, a few are overwritten by position, and the result is joined again with CRLF
// endings. The configuration file and the wall instead use fixed 80-byte records without line
// ends, so Record shapes every one of them and WallNames can step through a wall by offset alone.
constexpr std::size_t kRecordSize = 80;
constexpr int kWallEntries = 8;
// Lines of the link file and the drop file, counted from 1.
constexpr std::size_t kDropLocationLine = 1;
constexpr std::size_t kConnectionFlagLine = 12;
constexpr std::size_t kDropPortLine = 1;
constexpr std::size_t kDropNameLine = 10;

// Drops a trailing CR from each line, so that Joined, which adds CRLF to every line, does not
// double it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Cuts or pads to exactly 80 bytes: a 5-character text gains 75 spaces, and an empty one becomes
// 80 spaces.
std::string Record(const std::string& text) {
  std::string record = text.substr(0, kRecordSize);
  record.resize(kRecordSize, ' ');
  return record;
}

std::string Demo(const std::string& name) {
  return ReadFile(std::string(NATTER_DEMO_DIRECTORY) + "/" + name);
}

}  // namespace

bool WriteNodeFiles(const std::string& bbsDirectory, const NodeConfig& config) {
  std::vector<std::string> link = Lines(Demo("LINKTO.BBS"));
  std::vector<std::string> drop = Lines(Demo("DOOR.SYS"));
  if (link.size() < kConnectionFlagLine || drop.size() < kDropNameLine) return false;
  link[kDropLocationLine - 1] = config.dropDirectory + "DOOR.SYS";
  link[kConnectionFlagLine - 1] =
      std::string(1, config.line == CallerLine::kStandardIo ? '1' : '0');
  drop[kDropPortLine - 1] = "COM1:";  // a port above 0: the caller is remote
  drop[kDropNameLine - 1] = config.callerName;

  // Node 0 uses the plain names LINKTO.BBS and SETUP.CFG; node 3 would get LINKTO.3 and SETUP.3.
  const std::string suffix = config.node == 0 ? "" : std::to_string(config.node);
  const std::string linkName = config.node == 0 ? "LINKTO.BBS" : "LINKTO." + suffix;
  const std::string mainName = config.node == 0 ? "SETUP.CFG" : "SETUP." + suffix;
  const std::string dropDirectory = bbsDirectory + "/" + config.dropDirectory;
  // An error for the drop directory needs no check here, since writing DOOR.SYS into it then fails
  // and makes the result false.
  std::error_code ignored;
  std::filesystem::create_directories(dropDirectory, ignored);
  if (!config.doorDirectory.empty()) {
    std::filesystem::create_directories(bbsDirectory + "/" + config.doorDirectory, ignored);
  }
  bool ok = WriteFile(bbsDirectory + "/" + linkName, Joined(link)) &&
            WriteFile(bbsDirectory + "/" + mainName, Record(config.doorDirectory)) &&
            WriteFile(dropDirectory + "DOOR.SYS", Joined(drop));
  if (ok && config.line == CallerLine::kComLink) {
    const std::string com = bbsDirectory + "/COM1";
    // symlink() refuses a name that exists, so a link left by an earlier call in the same
    // directory has to go first.
    unlink(com.c_str());
    ok = symlink(config.comDevice.c_str(), com.c_str()) == 0;
  }
  return ok;
}

bool WriteFullWall(const std::string& path) {
  std::string wall;
  // Each entry is a heading record and a text record, so the file comes to 8 * 2 * 80 = 1280
  // bytes.
  for (int k = 1; k <= kWallEntries; ++k) {
    wall += Record("`%Regular Caller " + std::to_string(k) + " `%says");
    wall += Record("`0Entry number " + std::to_string(k) +
                   " on the wall, a line of ordinary length for a caller.");
  }
  return WriteFile(path, wall);
}

std::string WallNames(const std::string& path) {
  const std::string wall = ReadFile(path);
  std::string names;
  // Steps 160 bytes, from heading to heading, over at most 16 records, which is eight entries. A
  // heading cut short at the end of the file is left out.
  for (std::size_t at = 0; at + kRecordSize <= wall.size() && at < 16 * kRecordSize;
       at += 2 * kRecordSize) {
    std::string heading = wall.substr(at, kRecordSize);
    const std::size_t end = heading.find_last_not_of(' ');
    // Only the padding is removed; the rest of the heading stays as it was written, the words
    // around the name included.
    heading = end == std::string::npos ? "" : heading.substr(0, end + 1);
    if (!names.empty()) names += ",";
    names += heading;
  }
  return names;
}

}  // namespace bench
