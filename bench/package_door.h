// SPDX-License-Identifier: MIT
// The door as the Debian package ships it (the C library shared, the C++
// runtime and the terminal libraries linked in) beside this tree's static
// door: its start, and its memory with many nodes at the prompt.
#pragma once

#include <string>

namespace bench {

// `packageDoor` is the package's build of NATTER. Starts are timed `runs`
// times each, in turn; the memory is that of `doors` doors of each build at
// the action prompt at once.
void RunPackageDoorFigures(const std::string& packageDoor, int runs, int doors);

}  // namespace bench
