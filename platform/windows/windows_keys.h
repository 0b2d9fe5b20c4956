// SPDX-License-Identifier: MIT
// Keys as the Windows console reports them, turned into the forms a DOS
// program reads. Plain types only, so that the tests need no Windows header.
#pragma once

#include <string>

namespace platform::windows {

// What one key-down record of the console says: its virtual-key code, the
// UTF-16 unit it types (0 for none) and whether Ctrl or Alt was held.
struct ConsoleKey {
  unsigned virtualKey = 0;
  char16_t character = 0;
  bool ctrl = false;
  bool alt = false;
};

// The DOS form of `key`: an ordinary key is its byte (Enter 13, Backspace 8,
// Tab 9, Esc 27, Ctrl-A to Ctrl-Z 1 to 26, a printable character its CP437
// byte), after an Esc when Alt was held without Ctrl; an extended key is a
// zero byte and its PC scan code (Up 72, Home 71, F1 59, F11 133). Empty for
// a key a PC keyboard cannot give, or one that types nothing by itself
// (Shift, Ctrl).
std::string DosKey(const ConsoleKey& key);

}  // namespace platform::windows
