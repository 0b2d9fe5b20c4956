#include "door/visit_log.h"

#include <cstdio>

namespace {

Text EscapedName(std::string_view name) {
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

}  // namespace

Text VisitLogName(const DoorState& state) {
  return state.doorDirectory + "NATTER.LOG";
}

Text VisitLogLine(const DoorState& state, std::string_view timestamp) {
  // A visit that ended without saying how ended on a carrier check.
  const Text end = state.visitEnd.empty() ? Text("hang-up") : state.visitEnd;
  return Text(timestamp) + " node " + std::to_string(state.nodeNumber) + " \"" +
         EscapedName(state.callerName) + "\" " + end;
}

void WriteVisitLog(Door& door) {
  DoorState& s = door.state;
  if (!s.logVisit) return;
  s.logVisit = false;  // one line per visit, whichever way out comes first
  const Text line = VisitLogLine(s, door.host.clock.LocalTimestamp());
  [[maybe_unused]] const platform::FileError ignored =
      door.host.files.AppendLine(VisitLogName(s), line);
}
