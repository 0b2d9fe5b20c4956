// SPDX-License-Identifier: MIT
// The spine of a visit: the node number from the command line, then the
// caller's details, the main configuration, the frame, the wall and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "door/door.h"

// The command line as the operating system passes it: the arguments joined by
// one blank.
Text JoinArguments(int argc, const char* const* argv);

// The node number: the two characters after the first N (either case) read as
// a decimal number; nothing when there is no N.
std::optional<std::int16_t> NodeFromCommandLine(std::string_view commandLine);

// Takes the node's main configuration file's record 1 as doorDirectory.
void ReadMainConfiguration(Door& door);

// One whole visit; never returns.
[[noreturn]] void RunDoor(Door& door, std::string_view commandLine);
