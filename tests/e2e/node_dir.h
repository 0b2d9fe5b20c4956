// SPDX-License-Identifier: MIT
// A node directory on disk, as a sysop's BBS machine has it: the node's link
// file and main configuration file (as the setup utility writes them), the
// drop file (as a BBS package on Linux writes it), and the wall file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures/node_files.h"

namespace e2e {

// The four drop-file formats the setup utility knows.
enum class DropFormat { CallInfo, Chain, DorInfo, DoorSys };

// What the BBS knows of its caller.
struct CallerDetails {
  std::string firstName = "Demo";
  std::string lastName = "Sysop";
  int port = 0;  // 0: at the sysop's keyboard
  int minutes = 60;
  int speed = 38400;
  std::string Name() const { return firstName + " " + lastName; }
};

// The drop file's name as the setup utility writes it into the link file.
std::string DropFileName(DropFormat format);
// The drop file as a Linux BBS package writes it: LF line ends (CHAIN.TXT
// mixing in CR LF, as WWIV does) and a Ctrl-Z after the last line.
std::string DropFileBytes(DropFormat format, const CallerDetails& caller);
// The twelve link-file lines the setup utility writes for `format`, with the
// drop file in `dropDirectory` (which ends in a separator or is empty) and
// every serial setting at its default except the FOSSIL line.
std::vector<std::string> LinkLines(DropFormat format, const std::string& dropDirectory,
                                   bool useFossil);

// A wall record: `text` left-aligned in 80 bytes, blank-filled or cut.
using fixtures::Record;
// Record `n` (from 1) of a wall's bytes; zero bytes beyond its end.
std::string RecordOf(const std::string& wall, int n);

class NodeDir {
 public:
  NodeDir();
  ~NodeDir();
  NodeDir(const NodeDir&) = delete;
  NodeDir& operator=(const NodeDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string Path(std::string_view name) const;

  // Writes a file, making the directories it needs.
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Remove(std::string_view name) const;
  void MakeDirectory(std::string_view name) const;
  // A symbolic link `name` to `target`, as a sysop links COM1 to a device.
  void Link(std::string_view name, const std::string& target) const;
  // Every file below the directory with its bytes, by relative name.
  std::map<std::string, std::string> Snapshot() const;

  // The node's link file (LINKTO.BBS or LINKTO.n), CR LF after each line.
  void WriteLinkFile(int node, const std::vector<std::string>& lines) const;
  // The node's main configuration file (SETUP.CFG or SETUP.n): record 1.
  void WriteMainConfig(int node, std::string_view doorDirectory) const;
  // A whole node 0 for `format`: link file, drop file under the lower-case
  // name a Linux BBS uses, and a main configuration naming this directory.
  void MakeNode(DropFormat format, const CallerDetails& caller, bool useFossil) const;
  // The repository's demo node, copied.
  void CopyDemo() const;

 private:
  std::string path_;
};

}  // namespace e2e
