// SPDX-License-Identifier: MIT
// The caller's terminal program: a libvterm screen that takes UTF-8, with
// its palette read back as PC colours and bold shown bright, and what the
// terminal answers by itself (a cursor position report) kept for the caller
// to send.
#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/screen_grid.h"

struct VTerm;

namespace e2e {

class TerminalEmulator {
 public:
  // `utf8` false is libvterm's 8-bit mode: a column for every byte of 20h and
  // up (it draws A0h-FFh without their high bit, and takes 80h-9Fh as
  // controls), as a CP437 terminal moves its cursor.
  TerminalEmulator(int rows, int columns, bool utf8 = true);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  // The terminal takes in `text` (UTF-8 and control sequences).
  void Write(std::string_view text);
  // Its screen; colours are its palette indexes as PC colours.
  ScreenGrid Screen() const;
  // What the terminal answered since the last call (ESC[6n's report, ...).
  std::string TakeAnswers();

 private:
  static void Answer(const char* bytes, std::size_t length, void* self);

  int rows_;
  int columns_;
  VTerm* vterm_;
  std::string answers_;
};

}  // namespace e2e
