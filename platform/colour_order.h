// SPDX-License-Identifier: MIT
// The eight basic colours in the PC's order (black, blue, green, cyan, red,
// magenta, brown, grey) and in ANSI's (black, red, green, yellow, blue,
// magenta, cyan, white). The one table of the two, for the door's sequences,
// its local interpreter and the bindings that paint a terminal.
#pragma once

#include <array>
#include <cstddef>

namespace platform {

// Entry i of either order is entry kColourOrderSwap[i] of the other: the swap
// is its own inverse.
inline constexpr std::array<int, 8> kColourOrderSwap = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour digit of PC colour `pc` (0 to 7; the bright half, 8 to 15,
// gives the digit of its dark colour).
constexpr int AnsiColourOfPc(int pc) {
  return kColourOrderSwap[static_cast<std::size_t>(pc & 7)];
}

// The PC colour number of ANSI colour digit `ansi` (0 to 7, likewise).
constexpr int PcColourOfAnsi(int ansi) {
  return kColourOrderSwap[static_cast<std::size_t>(ansi & 7)];
}

}  // namespace platform
