// SPDX-License-Identifier: MIT
// The sysop's console: the grid drawn into the Windows console with the
// console API (a cell's colours are the console's attribute bits, in the same
// PC order), and keys read with ReadConsoleInputW in their DOS forms. Both
// stay dark where standard output or input is not a console, and both put
// the console's modes, colours and cursor back on every way out.
#pragma once

#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace platform::windows {

class WindowsDisplay : public Display {
 public:
  WindowsDisplay() = default;
  ~WindowsDisplay() override { Finish(); }
  WindowsDisplay(const WindowsDisplay&) = delete;
  WindowsDisplay& operator=(const WindowsDisplay&) = delete;

  // Begins drawing when standard output is a console.
  void Start() override;
  // Writes the rows that changed since the last render, then places the
  // cursor. The first render clears the console's window.
  void Render(const Screen& screen) override;
  // True while the grid is drawn into a console.
  bool Shown() const override { return active_; }
  // Leaves the last picture with the console's own colours back and the
  // cursor at the grid's cursor (below the picture when that is the last
  // row). Drawing stops.
  void Finish();

 private:
  void* output_ = nullptr;
  bool active_ = false;
  bool painted_ = false;
  Screen last_{};
  short originRow_ = 0;  // the console row and column of the grid's top left
  short originColumn_ = 0;
  unsigned short attributes_ = 7;  // the console's colours before the program
};

class WindowsKeyboard : public Keyboard {
 public:
  WindowsKeyboard() = default;
  ~WindowsKeyboard() override { Stop(); }
  WindowsKeyboard(const WindowsKeyboard&) = delete;
  WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;

  // Takes keys one by one without echo when standard input is a console.
  // Ctrl-C and Ctrl-Break still reach the control handler.
  void Start() override;
  std::string ReadKey() override;
  // True while keys are read from a console.
  bool Live() const override { return started_; }
  // Standard input is a console.
  bool HasTerminal() const override;
  // Puts the console's input mode back; no more keys are read.
  void Stop();

  // For the waiter: the console input handle (null when keys are not read),
  // and whether a whole key is waiting now.
  void* Handle() const { return started_ ? input_ : nullptr; }
  bool KeyWaiting();

 private:
  void Pump();

  void* input_ = nullptr;
  bool started_ = false;
  unsigned long savedMode_ = 0;
  std::deque<std::string> keys_;
};

// Puts the console's input mode and colours back from the crash filter.
void RescueConsoleNow();

}  // namespace platform::windows
