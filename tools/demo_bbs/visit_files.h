// SPDX-License-Identifier: MIT
// The files the demo BBS writes for a visit, as a BBS package would: each
// node's link file and main configuration file (on first use, never over a
// sysop's own), and the caller's DOOR.SYS before every visit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/link_file.h"
#include "common/text.h"

namespace bbs {

// The door directory shared by every node, relative to the BBS directory
// in which the door runs.
inline constexpr std::string_view kDoorDirectory = "natter/";
// The speed written into every drop file: the locked rate of a modern line.
inline constexpr int kLineSpeed = 38400;

struct VisitCaller {
  int node = 0;
  Text name;
  int minutesLeft = 0;
  Text date;  // today as MM/DD/YY
  Text time;  // now as HH:MM
};

// A description of what failed; nothing when all went well.
using Failure = std::optional<std::string>;

// "node<n>/DOOR.SYS", relative to the BBS directory.
Text DropFileLocation(int node);
// A DOOR.SYS link file: the drop file, the format's field maps, the modem
// setup N81, and line 12 at 1, which puts the caller on the door's standard
// input and output.
LinkFile NodeLinkFile(int node);
// The 52 lines of DOOR.SYS, each ended by CR LF: "COM1:" on line 1, so the
// caller reads as remote; the speed on line 2, the name on line 10 and the
// minutes left on line 19.
Text DoorSysText(const VisitCaller& caller);

// Makes the door directory and the node's directory in `bbsDir`, and writes
// LINKTO.<n> and SETUP.<n> where they are missing; an existing file is kept
// whole. `kept` lists the files kept, for the log.
Failure PrepareNode(const std::string& bbsDir, int node, std::string& kept);
// Writes the caller's DOOR.SYS in the node's directory, replacing the last
// one in a single step, so the door never reads half a file.
Failure WriteDropFile(const std::string& bbsDir, const VisitCaller& caller);

}  // namespace bbs
