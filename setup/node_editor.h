// SPDX-License-Identifier: MIT
// The node editor: loads one node's link file and main configuration file,
// shows nine of their values, lets the sysop change them and saves the pair
// as any node from 0 to 99.
#pragma once

#include <array>
#include <string_view>

#include "common/text.h"
#include "setup/setup.h"

// Link-file lines 2 to 6: the field maps of name, port, minutes left,
// graphics and speed.
using FieldMaps = std::array<Text, 5>;

// Runs the editor from its entry prompt; returns to the menu, or ends the
// utility on the not-found screen when a node's files cannot be loaded.
void EditNodeConfiguration(Setup& setup);

// Replaces the field maps with those of the format whose name key the
// drop-file name holds (any case). The keys are tried in the order CALLINFO,
// CHAIN.TXT, DOOR.SYS, DORINFO and a later match wins; a name with no key
// leaves the maps as they are.
void ApplyDropFileDefaults(FieldMaps& fieldMaps, std::string_view dropFileName);
