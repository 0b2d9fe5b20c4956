// SPDX-License-Identifier: MIT
// The caller's terminal program: a libvterm screen that takes UTF-8, with
// its palette read back as PC colours and bold shown bright.
#pragma once

#include <string_view>

#include "tests/e2e/screen_grid.h"

struct VTerm;

namespace e2e {

class TerminalEmulator {
 public:
  TerminalEmulator(int rows, int columns);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  // The terminal takes in `text` (UTF-8 and control sequences).
  void Write(std::string_view text);
  // Its screen; colours are its palette indexes as PC colours.
  ScreenGrid Screen() const;

 private:
  int rows_;
  int columns_;
  VTerm* vterm_;
};

}  // namespace e2e
