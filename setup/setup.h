// SPDX-License-Identifier: MIT
// The setup utility's state and the context every one of its screens works on.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"
#include "platform/host.h"

// The utility's program-wide variables; value-initialised means "all cleared
// at start".
struct SetupState {
  // The blanks printed before every menu item; the selection marker stands in
  // the column just before the last of them.
  Text MenuIndent;
  // The six serial settings as texts, in link-file order (lines 7 to 12):
  // modem setup, IRQ, handshaking, port locked, release vectors, FOSSIL.
  std::array<Text, 6> serialSettings;
  // The node that the node editor last loaded (its not-found screen shows it).
  std::int16_t currentNode = 0;
};

// One run of the utility: its state and the host it runs on. Made once by
// main (or a test) and passed by reference to every operation.
struct Setup {
  explicit Setup(platform::Host& h) : host(h) {}
  SetupState state{};
  platform::Host& host;
};
