// SPDX-License-Identifier: MIT
// Telling a UTF-8 caller from a CP437 one at connect time, as BBSes do: the
// BBS sends one character of two UTF-8 bytes at the start of a line and asks
// the terminal where its cursor is (ESC[6n). A UTF-8 terminal draws one
// glyph and moves one column; a CP437 terminal draws a glyph for each byte
// and moves two. A terminal that gives no answer is taken for CP437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// What is sent to ask: a new line, "é" as UTF-8 (C3 A9: on a CP437
// terminal the two glyphs ├⌐, neither byte a control in any 8-bit
// terminal), then the cursor position request.
std::string CharsetProbe();
// What is sent once the answer is in: the probe's line blanked, the cursor
// at its start.
std::string CharsetProbeErase();

// Reads the terminal's answer, ESC [ row ; column R, out of the caller's
// keys wherever the reads split it.
class CharsetProbeReader {
 public:
  // Takes keys; once an answer is complete, true when it says UTF-8 (the
  // cursor one column on from column 1) and false for any other column.
  // Keys around the answer are dropped: they were typed before any prompt.
  std::optional<bool> Feed(std::string_view keys);

 private:
  enum class State { kOutside, kAfterEscape, kRow, kColumn };
  State state_ = State::kOutside;
  int column_ = 0;
};

}  // namespace bbs
