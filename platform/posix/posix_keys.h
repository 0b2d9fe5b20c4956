// SPDX-License-Identifier: MIT
// Keys as libtermkey decodes them, turned into the forms a DOS program reads.
#pragma once

#include <termkey.h>

#include <string>

namespace platform::posix {

// The DOS form of `key`: an ordinary key is its byte (Enter 13, Backspace 8,
// Tab 9, Esc 27, Ctrl-A to Ctrl-Z 1 to 26, a printable character its CP437
// byte); an extended key is a zero byte and its PC scan code. Empty for a key
// a PC keyboard cannot give. Shift, Ctrl and Alt on an extended key are left
// out; an Alt on an ordinary key is the caller's business (an Esc before it).
std::string DosKey(const TermKeyKey& key);

}  // namespace platform::posix
