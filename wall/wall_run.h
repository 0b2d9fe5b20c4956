// SPDX-License-Identifier: MIT
// natterwall's commands: list the wall, remove an entry, clear the wall,
// export it as a web page, JSON and an Atom feed (once, or on every change).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/wall_host.h"

// Exit statuses, as natterlink's.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the work failed; one line on standard error says why
inline constexpr int kExitUsage = 2;   // the command line is wrong

// What `export` writes, and how.
struct ExportOptions {
  std::string html;  // file names; empty for a form not asked for
  std::string json;
  std::string atom;
  std::string pageTemplate;  // the template's text
  std::string title;
  bool watch = false;
};

// One run in a door directory.
struct WallRun {
  platform::WallHost& host;
  Text directory;  // a prefix of file names: ends in a separator, or empty

  std::string WallPath() const { return directory + "CONVERS.TXT"; }
  // Reports a failure as one line on standard error.
  int Fail(const std::string& line);
};

int ListWall(WallRun& run, bool json);
int RemoveWallEntry(WallRun& run, int position);
int ClearWallEntries(WallRun& run);
int ExportWall(WallRun& run, const ExportOptions& options);

// The whole program: `arguments` without the program's name.
int RunNatterwall(platform::WallHost& host, const std::vector<std::string>& arguments);
