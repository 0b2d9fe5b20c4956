// SPDX-License-Identifier: MIT
// The utility's spine: start-up, the Configuration Menu and the end on Esc.
#pragma once

#include "platform/host.h"
#include "setup/setup.h"

// Shows the Configuration Menu and runs the screen the sysop picks, redrawing
// the menu after each; returns when the sysop presses Esc.
void ConfigurationMenu(Setup& setup);

// The whole utility: sets up its state, runs the menu, clears the screen and
// ends with exit status 0.
[[noreturn]] void RunSetup(platform::Host& host);
