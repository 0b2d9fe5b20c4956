// SPDX-License-Identifier: MIT
// The setup utility's command line. The utility itself takes no arguments:
// it is a full-screen menu. --help and --version answer on standard output
// without a terminal, as the door's do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

struct SetupOptions {
  bool help = false;
  bool version = false;
  // Why the arguments could not be taken, one line; empty when they could.
  Text error;
};

// The options among `arguments` (the program's arguments after its name).
// Any argument but --help and --version is an error.
SetupOptions ParseSetupOptions(const std::vector<std::string>& arguments);

// What --help prints: the usage, what the utility writes, the options and
// the exit statuses.
std::string_view SetupHelpText();
// What --version prints.
Text SetupVersionLine();
