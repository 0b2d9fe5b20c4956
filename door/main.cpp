// SPDX-License-Identifier: MIT
// NATTER: the door, started by the BBS for one caller on one node.
#include <cstdio>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door.h"
#include "door/startup.h"
#include "platform/make_host.h"

int main(int argc, char** argv) {
  // The options; --help, --version and a faulty option answer and end
  // before anything is opened.
  DoorOptions options = ParseDoorOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "NATTER: %s\n", options.error.c_str());
    return 1;
  }
  if (options.help || options.version) {
    const std::string answer = options.help ? std::string(HelpText()) : VersionLine() + "\n";
    std::fputs(answer.c_str(), stdout);
    return 0;
  }
  // The visit, on the node the rest of the command line names.
  // The sysop's terminal gets its own screen back when the visit ends.
  const auto binding = platform::MakeHost({.textArea = 24, .ownScreen = true});
  Door door(binding->host());
  door.options = std::move(options);
  RunDoor(door, door.options.commandLine);
}
