// SPDX-License-Identifier: MIT
// Node directories for the door under measurement, made from the demo node's
// link file and drop file with the caller made remote.
#pragma once

#include <string>

namespace bench {

enum class CallerLine {
  kStandardIo,  // the BBS's connection: the caller is the door's stdin/stdout
  kComLink,     // a "COM1" entry in the node directory links to the caller's pty
};

struct NodeConfig {
  int node = 0;
  CallerLine line = CallerLine::kStandardIo;
  std::string callerName = "Bench Caller";
  std::string comDevice;      // what COM1 links to, for kComLink
  std::string doorDirectory;  // wall file prefix, ending in a slash; empty: the node directory
  std::string dropDirectory;  // where the drop file goes, relative, ending in a slash
};

// Writes the node's link file, main configuration file and drop file into
// `bbsDirectory` (and the COM1 link for kComLink). False on a failure.
bool WriteNodeFiles(const std::string& bbsDirectory, const NodeConfig& config);

// A wall file of eight entries, as a busy board has.
bool WriteFullWall(const std::string& path);

// The callers' names in the wall's headings, oldest first.
std::string WallNames(const std::string& path);

}  // namespace bench
