// SPDX-License-Identifier: MIT
#include "door/run_end.h"

#include "common/text.h"

void ShowPlainLine(Door& door, std::string_view line) {
  door.host.console.PrintLine(line);
  if (!door.host.console.Displayed()) door.host.process.ReportLine(line);
}

[[noreturn]] void StopWithMessage(Door& door, std::string_view message, int status) {
  ShowPlainLine(door, MaskControls(message));
  door.host.console.Present();
  door.host.process.Exit(status);
}

[[noreturn]] void StopOnFileError(Door& door, platform::FileError error) {
  // What the caller was sent goes out first. The message is the sysop's and
  // is shown whatever came of that.
  door.port.Flush();
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  door.state.visitEnd = "file error: " + Text(platform::Describe(error));
  WriteVisitLog(door);
  StopWithMessage(door, platform::Describe(error), 1);
}
