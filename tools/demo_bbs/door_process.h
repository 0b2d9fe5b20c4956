// SPDX-License-Identifier: MIT
// Starting the door for one visit, the way a BBS runs a native door: on a
// pseudo-terminal that is its standard input, standard output and
// controlling terminal, so the door's raw mode and its hang-up detection
// work on it as on the BBS's own line.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace bbs {

struct DoorProcess {
  pid_t pid = -1;
  int master = -1;  // the pty's master side, non-blocking; closing it hangs up the door
};

// Runs `door` with the argument "N<node>" (and "--utf8" for a caller whose
// terminal wants UTF-8: the door turns its CP437 into UTF-8 and what the
// caller types back into CP437) in `bbsDir`, its standard error
// left on ours (the door's stage messages belong in the BBS's log). Every
// other descriptor of ours is close-on-exec, so no other door holds this
// pty open. Nothing, with `error` set, when the pty or the process cannot be
// made; a door that cannot be executed exits with status 127.
std::optional<DoorProcess> StartDoor(const std::string& door, const std::string& bbsDir, int node,
                                     bool utf8, std::string& error);

}  // namespace bbs
