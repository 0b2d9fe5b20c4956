// SPDX-License-Identifier: MIT
// The ends of a visit: the one end-of-visit routine, and the stops that happen
// before a visit or beside it.
#pragma once

#include <string_view>

#include "door/door.h"
#include "door/visit_log.h"
#include "platform/files.h"

// Paints the local screen once `callerHasAll` says the caller was sent all
// of it; otherwise it keeps its last picture for good, so that the sysop never
// sees text the caller did not get.
inline void PaintLocalScreen(Door& door, bool callerHasAll) {
  if (callerHasAll) {
    door.host.console.Present();
  } else {
    door.host.console.Freeze();
  }
}

// Writes what is queued for the caller, releases the port when the caller is
// remote and the node asks for it, and ends the program with exit status 0.
// Inline, with the waiting operations, so that door/terminal below ends a
// visit without linking the door library.
[[noreturn]] inline void EndRun(Door& door) {
  const bool callerHasAll = door.port.Flush();
  if (door.state.remotePort > 0 && door.state.releaseOnExit > 0) door.port.ClosePort();
  WriteVisitLog(door);
  PaintLocalScreen(door, callerHasAll);
  door.host.process.Exit(0);
}

// One plain line on the local screen, and on standard error when that screen
// is not shown, or once it has gone at the end; as it stands (the caller
// masks what needs it).
void ShowPlainLine(Door& door, std::string_view line);

// Ends the program with one plain line on the local screen (and on standard
// error when that screen is not shown): the usage, stage and FOSSIL messages.
// Control bytes in it (a file name, a value from a file) show as '?'.
[[noreturn]] void StopWithMessage(Door& door, std::string_view message, int status = 0);

// Where the file `name` lies, for a message: the name as the door uses it,
// followed by " in " and the current directory when it names no directory
// from the root (or a drive).
Text FileLocation(Door& door, std::string_view name);
// What was found at `location` when that tells more than the failure's kind
// ("... is a directory", "... is larger than 64 KiB"); empty otherwise.
Text WhatWasFound(std::string_view location, platform::FileError error);

// Stops on a failure of `file` that nothing catches: one line naming its
// kind and a second naming the file, the port released as EndRun releases
// it, the visit logged, exit status 1.
[[noreturn]] void StopOnFileError(Door& door, platform::FileError error, std::string_view file);
