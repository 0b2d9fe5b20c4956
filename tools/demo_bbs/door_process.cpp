// SPDX-License-Identifier: MIT
// The pty and the fork for one door.
#include "tools/demo_bbs/door_process.h"

#include <cerrno>
#include <cstring>

#include "tools/pty/pty_program.h"

namespace bbs {

std::optional<DoorProcess> StartDoor(const std::string& door, const std::string& bbsDir, int node,
                                     bool utf8, std::string& error) {
  // The slave side is closed here once the door has it, so the master sees
  // the door's end.
  pty::PtyPair terminal(25, 80);
  if (!terminal.ok()) {
    error = terminal.error();
    return std::nullopt;
  }
  terminal.SetMasterNonBlocking();
  pty::ProgramLaunch launch;
  launch.argv = {door, "N" + std::to_string(node)};
  if (utf8) launch.argv.push_back("--utf8");
  launch.directory = bbsDir;
  launch.startFailure = "natterbbs: cannot run " + door + " in " + bbsDir + "\n";
  const pid_t pid = pty::StartOnTerminal(terminal, launch);
  if (pid < 0) {
    error = std::string("cannot start the door: ") + std::strerror(errno);
    return std::nullopt;
  }
  return DoorProcess{pid, terminal.ReleaseMaster()};
}

}  // namespace bbs
