// SPDX-License-Identifier: MIT
// The wall link's commands: export the door's journal as a packet, import
// the echo's new messages onto the wall, show the status.
#pragma once

#include <string>
#include <vector>

#include "common/text.h"
#include "link/link_config.h"
#include "link/link_state.h"
#include "platform/link_host.h"

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file, the message base or the state failed
inline constexpr int kExitUsage = 2;   // the command line or NATLINK.CFG is wrong

// How long one run waits for another to finish.
inline constexpr double kRunLockWaitSeconds = 30;

// One run in a door directory, its configuration read.
struct LinkRun {
  platform::LinkHost& host;
  Text directory;  // ends in a separator or is empty
  LinkConfig config;

  std::string Path(std::string_view name) const { return directory + Text(name); }
  std::string WallPath() const { return Path("CONVERS.TXT"); }
  // Reports a failure as one line on standard error.
  int Fail(const Text& line);
};

int ExportEntries(LinkRun& run);
int ImportEntries(LinkRun& run);
int ShowStatus(LinkRun& run);

// The whole program: `arguments` without the program's name.
int RunNatterlink(platform::LinkHost& host, const std::vector<std::string>& arguments);
