// SPDX-License-Identifier: MIT
// Writing a node's files: the texts are built in memory, then put in place
// with one link or rename, so no file is ever seen half-written.
#include "tools/demo_bbs/visit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/drop_file_formats.h"
#include "common/link_file.h"
#include "common/main_config.h"
#include "common/node_files.h"

namespace bbs {

namespace {

const DropFileFormat& DoorSysFormat() {
  return *std::find_if(
      kDropFileFormats.begin(), kDropFileFormats.end(),
      [](const DropFileFormat& format) { return format.dropFileName == "DOOR.SYS"; });
}

std::string Describe(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

Failure MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return std::nullopt;
  return Describe("cannot make", path);
}

// Writes `bytes` as a new file under `path`, replacing nothing.
Failure WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Describe("cannot create", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool complete = done == bytes.size() && fsync(fd) == 0;
  const Failure failure = complete ? Failure{} : Describe("cannot write", path);
  close(fd);
  if (failure) unlink(path.c_str());
  return failure;
}

// Puts `bytes` in place as `path` unless a file of that name exists: written
// under a scratch name first, then linked, which fails on an existing name.
Failure CreateUnlessPresent(const std::string& path, std::string_view bytes, bool& present) {
  const std::string scratch = path + ".new";
  if (Failure failure = WriteNewFile(scratch, bytes)) return failure;
  const bool linked = link(scratch.c_str(), path.c_str()) == 0;
  present = !linked && errno == EEXIST;
  const Failure failure = linked || present ? Failure{} : Describe("cannot create", path);
  unlink(scratch.c_str());
  return failure;
}

Text JoinLines(const auto& lines) {
  Text text;
  for (const Text& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

Text DropFileLocation(int node) {
  return "node" + std::to_string(node) + "/DOOR.SYS";
}

LinkFile NodeLinkFile(int node) {
  const DropFileFormat& format = DoorSysFormat();
  LinkFile lines;
  lines[0] = DropFileLocation(node);
  std::copy(format.fieldMaps.begin(), format.fieldMaps.end(), lines.begin() + 1);
  // Modem setup, IRQ, handshaking, locked port, release on exit, and the
  // BBS's connection in place of a FOSSIL driver.
  const std::array<Text, 6> serial{"N81", "0", "0", "1", "1", "1"};
  std::copy(serial.begin(), serial.end(), lines.begin() + 6);
  return lines;
}

Text DoorSysText(const VisitCaller& caller) {
  const Text node = std::to_string(caller.node);
  const Text speed = std::to_string(kLineSpeed);
  const Text minutes = std::to_string(caller.minutesLeft);
  const Text seconds = std::to_string(caller.minutesLeft * 60);
  // clang-format off
  const std::vector<Text> lines{
      // Lines 1-9: port, speed, data bits, node, locked rate, screen, printer, bell, alarm
      "COM1:", speed, "8", node, speed, "Y", "N", "Y", "Y",
      // Lines 10-14: name, location, two phone numbers, password
      caller.name, "Localhost", "000 000-0000", "000 000-0000", "",
      // Lines 15-22: security, calls, last call, seconds left, minutes left, graphics,
      // screen length, expert mode
      "100", "1", caller.date, seconds, minutes, "GR", "25", "Y",
      // Lines 23-31: conferences, last conference, expiry, user record, protocol,
      // uploads, downloads, today's and the daily download limit in KB
      "1", "1", "12/31/99", "1", "Z", "0", "0", "0", "9999",
      // Lines 32-39: birth date, two paths, sysop, alias, event time, error correction,
      // ANSI without graphics
      "01/01/70", "./", "./", "Sysop", caller.name, "00:00", "Y", "Y",
      // Lines 40-46: record locking, colour, time credits, last file scan, this call,
      // last call, daily file limit
      "Y", "7", "0", caller.date, caller.time, caller.time, "9999",
      // Lines 47-52: files today, KB up, KB down, comment, doors opened, messages left
      "0", "0", "0", "Natterboard demo caller", "0", "0",
  };
  // clang-format on
  return JoinLines(lines);
}

Failure PrepareNode(const std::string& bbsDir, int node, std::string& kept) {
  const std::string base = bbsDir + "/";
  if (Failure failure = MakeDirectory(base + std::string(kDoorDirectory))) return failure;
  if (Failure failure = MakeDirectory(base + "node" + std::to_string(node))) return failure;
  const std::array<std::pair<Text, Text>, 2> files{{
      {LinkFileName(node), JoinLines(NodeLinkFile(node))},
      {MainConfigFileName(node), AsRecord(kDoorDirectory)},
  }};
  for (const auto& [name, bytes] : files) {
    bool present = false;
    if (Failure failure = CreateUnlessPresent(base + name, bytes, present)) return failure;
    if (present) kept += (kept.empty() ? "" : ", ") + name;
  }
  return std::nullopt;
}

Failure WriteDropFile(const std::string& bbsDir, const VisitCaller& caller) {
  const std::string path = bbsDir + "/" + DropFileLocation(caller.node);
  const std::string scratch = path + ".new";
  if (Failure failure = WriteNewFile(scratch, DoorSysText(caller))) return failure;
  if (rename(scratch.c_str(), path.c_str()) == 0) return std::nullopt;
  const Failure failure = Describe("cannot replace", path);
  unlink(scratch.c_str());
  return failure;
}

}  // namespace bbs
