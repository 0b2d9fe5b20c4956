// SPDX-License-Identifier: MIT
#include "tests/e2e/node_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/process_tools.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

using fixtures::Lines;

// clang-format off
// Wildcat's 36 lines; line 29 is COM0 for a local logon. (Synchronet and
// WWIV 5 write a port there even for a local logon, which would send a local
// test to a real serial device.)
std::string CallInfo(const CallerDetails& c) {
  return Lines({
      /*  1 */ c.Name(), "5", "Fernhollow", "50", std::to_string(c.minutes), "COLOR", "SECRET",
      /*  8 */ "12", "0", "09:00", "12/22/26", "A", "0", "999", "0", "0", "555-0100", "555-0100",
      /* 19 */ "12/31/99", "N", "Y", "ALL", "", "", "24", "", "12/22/26",
      /* 28 */ c.port == 0 ? "LOCAL" : "REMOTE", "COM" + std::to_string(c.port), "0",
      /* 31 */ std::to_string(c.speed), "8N1", "0", "", "", "1"},
      "\n");
}

// WWIV 5's 37 lines, its line ends mixed; the port on line 21 (0 here for a
// local logon, where WWIV 5 writes 1), the remote flag on line 15, the
// seconds left on line 16.
std::string Chain(const CallerDetails& c) {
  const std::vector<std::string> lines = {
      /*  1 */ "1", c.Name(), c.Name(), "", "33", "M", "0", "12/22/26", "80", "25", "50", "0", "0",
      /* 14 */ "1", c.port == 0 ? "0" : "1", std::to_string(c.minutes * 60), "gfiles/", "data/",
      /* 19 */ "20261222.log", c.port == 0 ? "KB" : std::to_string(c.speed),
      /* 21 */ std::to_string(c.port), "Fernhollow", "The Sysop", "32400", "0", "0", "0", "0",
      /* 29 */ "0", "8N1", std::to_string(c.speed), "1", "0", "0", "0", "0", "0"};
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 == 0 ? "\r\n" : "\n");
  return text;
}

// RBBS's 13 lines: the first name on line 7, the last name on line 8.
std::string DorInfo(const CallerDetails& c) {
  return Lines({
      /*  1 */ "FERNHOLLOW", "THE", "SYSOP", "COM" + std::to_string(c.port),
      /*  5 */ std::to_string(c.speed) + " BAUD,N,8,1", "0", c.firstName, c.lastName,
      /*  9 */ "Fernhollow", "2", "50", std::to_string(c.minutes), "-1"},
      "\n");
}

// GAP's 52 lines: the port on line 1, the name on line 10, the minutes on 19.
std::string DoorSys(const CallerDetails& c) {
  const std::string speed = std::to_string(c.speed);
  return Lines({
      /*  1 */ "COM" + std::to_string(c.port) + ":", speed, "8", "1", speed, "Y", "Y", "Y", "Y",
      /* 10 */ c.Name(), "Fernhollow", "555 555-0100", "555 555-0100", "", "100", "1",
      /* 17 */ "12/22/26", std::to_string(c.minutes * 60), std::to_string(c.minutes), "GR", "24",
      /* 22 */ "Y", "1,2,3", "1", "12/31/99", "1", "Z", "0", "0", "0", "9999", "12/22/26",
      /* 33 */ "/srv/bbs/files", "/srv/bbs/files", "The Sysop", c.Name(), "00:05", "Y", "N",
      /* 40 */ "Y", "7", "0", "12/22/26", "09:00", "09:00", "9999", "0", "0", "0", "", "0", "0"},
      "\n");
}
// clang-format on

struct FormatRow {
  const char* fileName;
  std::vector<std::string> maps;  // link-file lines 2 to 6
};

// Each row must agree with the function that writes the same format above. The third map is zeros
// for CHAIN.TXT, which gives the time in seconds, while the other three rows point at a line of
// minutes.
FormatRow Row(DropFormat format) {
  switch (format) {
    case DropFormat::CallInfo:
      return {"CALLINFO.BBS", {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}};
    case DropFormat::Chain:
      return {"CHAIN.TXT", {"02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07"}};
    case DropFormat::DorInfo:
      return {"DORINFO1.DEF", {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}};
    case DropFormat::DoorSys:
      // DoorSys leaves the switch for the return at the end, so the function returns a row
      // whatever value it is given.
      break;
  }
  return {"DOOR.SYS", {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}};
}

std::string LowerCase(std::string text) {
  // Changes ASCII capitals alone, whatever the locale: A is 65 and becomes 97, which is a. Other
  // bytes pass through.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return text;
}

}  // namespace

std::string DropFileName(DropFormat format) {
  return Row(format).fileName;
}

std::string DropFileBytes(DropFormat format, const CallerDetails& caller) {
  std::string text;
  switch (format) {
    case DropFormat::CallInfo:
      text = CallInfo(caller);
      break;
    case DropFormat::Chain:
      text = Chain(caller);
      break;
    case DropFormat::DorInfo:
      text = DorInfo(caller);
      break;
    case DropFormat::DoorSys:
      text = DoorSys(caller);
      break;
  }
  // Each format ends with byte 0x1A, the end-of-file mark of DOS text files, so a reader must not
  // take it for data.
  return text + "\x1a";
}

std::vector<std::string> LinkLines(DropFormat format, const std::string& dropDirectory,
                                   bool useFossil) {
  const FormatRow row = Row(format);
  // The directory is joined without a separator, so it must be empty or end in one. The result has
  // twelve lines: the path, five maps, five fixed settings and the FOSSIL switch.
  std::vector<std::string> lines = {dropDirectory + row.fileName};
  lines.insert(lines.end(), row.maps.begin(), row.maps.end());
  for (const char* setting : {"N81", "0", "3", "1", "1"}) lines.emplace_back(setting);
  lines.emplace_back(useFossil ? "1" : "0");
  return lines;
}

std::string RecordOf(const std::string& wall, int n) {
  // Records count from 1 and are 80 bytes long, so record 3 starts at byte 160.
  const std::size_t start = static_cast<std::size_t>(n - 1) * 80;
  std::string record = start < wall.size() ? wall.substr(start, 80) : "";
  // Pads a short or missing record with zero bytes, so the result is 80 bytes long in any case. On
  // a wall of 200 bytes, record 3 has 40 bytes of data and 40 zeros, and record 4 is all zeros.
  record.resize(80, '\0');
  return record;
}

NodeDir::NodeDir() : path_(MakeTempDirectory("natter-node-")) {}

NodeDir::~NodeDir() {
  RemoveTree(path_);
}

std::string NodeDir::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

// Makes missing parent directories and replaces an existing file. Binary mode leaves line ends as
// given.
void NodeDir::Write(std::string_view name, std::string_view bytes) const {
  const fs::path file = Path(name);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty, like an empty one; Exists tells them apart.
std::string NodeDir::Read(std::string_view name) const {
  std::ifstream file(Path(name), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool NodeDir::Exists(std::string_view name) const {
  return fs::exists(Path(name));
}

// Removing a name that is not there is no error.
void NodeDir::Remove(std::string_view name) const {
  fs::remove(Path(name));
}

void NodeDir::MakeDirectory(std::string_view name) const {
  fs::create_directories(Path(name));
}

// The target is stored as given, so a relative one is resolved from the link's own directory and
// not from the test's. The link's parent directory must already exist.
void NodeDir::Link(std::string_view name, const std::string& target) const {
  fs::create_symlink(target, Path(name));
}

// Maps names to whole contents, so comparing two snapshots shows files added, removed or changed.
// Directories are left out, so an empty one goes unnoticed.
std::map<std::string, std::string> NodeDir::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), path_).string();
    files[name] = Read(name);
  }
  return files;
}

// Node 0 stands for the file without a number: 0 writes LINKTO.BBS and 2 writes LINKTO.2.
// WriteMainConfig follows the same rule.
void NodeDir::WriteLinkFile(int node, const std::vector<std::string>& lines) const {
  Write(node == 0 ? "LINKTO.BBS" : "LINKTO." + std::to_string(node), Lines(lines, "\r\n"));
}

void NodeDir::WriteMainConfig(int node, std::string_view doorDirectory) const {
  Write(node == 0 ? "SETUP.CFG" : "SETUP." + std::to_string(node), Record(doorDirectory));
}

void NodeDir::MakeNode(DropFormat format, const CallerDetails& caller, bool useFossil) const {
  WriteLinkFile(0, LinkLines(format, "", useFossil));
  Write(LowerCase(DropFileName(format)), DropFileBytes(format, caller));
  WriteMainConfig(0, "");
}

// Files of the same name are overwritten, so a test's own versions must be written after this
// call. Just the top level of the demo directory is copied.
void NodeDir::CopyDemo() const {
  for (const auto& entry : fs::directory_iterator(DemoDirectory())) {
    fs::copy_file(entry.path(), Path(entry.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace e2e
