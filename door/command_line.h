// SPDX-License-Identifier: MIT
// The door's command-line options, taken out of the arguments before the node
// rule reads the rest: a BBS knows where it wrote the drop file and whether
// its caller's terminal speaks UTF-8. Without options the arguments are the
// command line as before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

struct DoorOptions {
  std::optional<Text> dropFile;  // --dropfile PATH, -D PATH
  bool utf8 = false;             // --utf8
  bool help = false;             // --help
  bool version = false;          // --version
  // The other arguments joined by one blank, in their order: what the node
  // rule reads.
  Text commandLine;
  // Why the options could not be taken, one line; empty when they could.
  Text error;
};

// The options among `arguments` (the program's arguments after its name).
// An argument that is no option of the door, "-N 5" for one, stays in the
// command line.
DoorOptions ParseDoorOptions(const std::vector<std::string>& arguments);

// What --help prints: the usage and the options, one a line.
std::string_view HelpText();
// What --version prints.
Text VersionLine();
