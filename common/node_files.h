// SPDX-License-Identifier: MIT
// The names of a node's two configuration files.
#pragma once

#include "common/text.h"

// SETUP.CFG for node 0, otherwise "SETUP." and the number.
Text MainConfigFileName(int node);
// LINKTO.BBS for node 0, otherwise "LINKTO." and the number.
Text LinkFileName(int node);

// The same names formed from a typed value, which may have a fraction: the
// value in its shortest decimal form (2.5 gives SETUP.2.5).
Text MainConfigFileName(double value);
Text LinkFileName(double value);

// A number in its shortest decimal form, without blanks ("5", "-3", "2.5").
Text ShortestDecimal(double value);
