// SPDX-License-Identifier: MIT
// Text is bytes in code page 437; these are the few edits both programs make.
#pragma once

#include <string>
#include <string_view>

using Text = std::string;

// Removes trailing blanks (20h) only: zero bytes and other bytes stay.
Text TrimTrailingBlanks(std::string_view text);
// Removes leading blanks (20h) only.
Text TrimLeadingBlanks(std::string_view text);
// Removes leading and trailing blanks (20h).
Text TrimBlanks(std::string_view text);
// Turns the letters a to z into A to Z; every other byte stays.
Text UpperCase(std::string_view text);
// The first `width` bytes of `text`, filled with blanks to exactly `width`.
Text FitText(std::string_view text, int width);
// The bytes of `text` that may stand on the wall: those from 20h on, except
// DEL (7Fh).
Text PrintableBytes(std::string_view text);
// A message as it may reach a terminal: every byte below 20h and DEL (7Fh)
// shows as '?', so that a file name or a value read from a file cannot move
// the cursor or change the terminal's state.
Text MaskControls(std::string_view text);
// Whether `text` holds `byte`. A plain loop, inline: the texts a key brings
// are a few bytes, and memchr's code would be a cold fetch of its own at
// every key.
inline bool HoldsByte(std::string_view text, char byte) {
  for (const char c : text) {
    if (c == byte) return true;
  }
  return false;
}
