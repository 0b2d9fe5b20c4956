// SPDX-License-Identifier: MIT
// Creating node 0's main configuration file, which names the door's data
// directory.
#pragma once

#include "setup/setup.h"

// The SETUP.CFG Creation Menu: Esc returns writing nothing; otherwise asks
// the door directory and writes it as record 1 of SETUP.CFG, keeping the
// file's other records.
void MainConfigMenu(Setup& setup);
