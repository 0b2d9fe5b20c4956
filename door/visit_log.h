// SPDX-License-Identifier: MIT
// The visit log: one line per visit appended to NATTER.LOG in the door
// directory, saying when, on which node, who, and how the visit ended. Inline,
// as EndRun that writes it is, so that door/terminal below ends a visit
// without linking the door library.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/text.h"
#include "door/door.h"

// doorDirectory followed directly by NATTER.LOG, as the wall file is named.
inline Text VisitLogName(const DoorState& state) {
  return state.doorDirectory + "NATTER.LOG";
}

// The caller's name kept to printable ASCII: a control byte, a byte from 80h
// up, a double quote or a backslash is written as \xNN, so that nothing in a
// name can act on the terminal of a sysop who reads the log, or forge a line.
inline Text EscapedLogName(std::string_view name) {
  Text escaped;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      escaped += code;
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

// The log line of a visit: the time stamp, the node, the caller's name in
// double quotes and how the visit ended, such as
//   2026-12-22T07:24:37+01:00 node 1 "John Doe" entry says
// A visit that ended without saying how ended on a carrier check: a hang-up.
inline Text VisitLogLine(const DoorState& state, std::string_view timestamp) {
  const Text end = state.visitEnd.empty() ? Text("hang-up") : state.visitEnd;
  return Text(timestamp) + " node " + std::to_string(state.nodeNumber) + " \"" +
         EscapedLogName(state.callerName) + "\" " + end;
}

// Appends the visit's line once the door directory is known, once per visit
// whichever way out comes first. A log that cannot be written is passed over:
// it never stops or holds up a visit.
inline void WriteVisitLog(Door& door) {
  DoorState& s = door.state;
  if (!s.logVisit) return;
  s.logVisit = false;
  const Text line = VisitLogLine(s, door.host.clock.LocalTimestamp());
  [[maybe_unused]] const platform::FileError ignored =
      door.host.files.AppendLine(VisitLogName(s), line);
}
