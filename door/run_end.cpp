// SPDX-License-Identifier: MIT
#include "door/run_end.h"

#include <string>

#include "common/text.h"

void ShowPlainLine(Door& door, std::string_view line) {
  door.host.console.PrintLine(line);
  // A local screen that reaches nobody (not shown yet, or shown on no
  // terminal, as a socket door's under a BBS without a console) leaves the
  // line to standard error; a shown one goes at the end, and the line is
  // written once the terminal is back.
  if (door.host.console.Shown()) {
    door.host.process.ReportAfterScreen(line);
  } else {
    door.host.process.ReportLine(line);
  }
}

Text FileLocation(Door& door, std::string_view name) {
  const bool absolute =
      name.starts_with('/') || name.starts_with('\\') || (name.size() >= 2 && name[1] == ':');
  if (absolute) return Text(name);
  return Text(name) + " in " + door.host.files.CurrentDirectory();
}

Text WhatWasFound(std::string_view location, platform::FileError error) {
  switch (error) {
    case platform::FileError::kIsDirectory:
      return Text(location) + " is a directory";
    case platform::FileError::kTooLarge:
      return Text(location) + " is larger than " +
             std::to_string(platform::kLargestTextFile / 1024) + " KiB";
    default:
      return {};
  }
}

[[noreturn]] void StopWithMessage(Door& door, std::string_view message, int status) {
  ShowPlainLine(door, MaskControls(message));
  door.host.console.Present();
  door.host.process.Exit(status);
}

[[noreturn]] void StopOnFileError(Door& door, platform::FileError error, std::string_view file) {
  // What the caller was sent goes out first. The message is the sysop's and
  // is shown whatever came of that.
  door.port.Flush();
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  door.state.visitEnd = "file error: " + Text(platform::Describe(error));
  WriteVisitLog(door);
  // The failure's kind, then the file: what was found there when that says
  // more, or else where it is.
  ShowPlainLine(door, platform::Describe(error));
  const Text location = FileLocation(door, file);
  const Text found = WhatWasFound(location, error);
  StopWithMessage(door, found.empty() ? "File: " + location : found, 1);
}
