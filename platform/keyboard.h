// SPDX-License-Identifier: MIT
// The sysop's keyboard, read without waiting and without echo.
#pragma once

#include <string>

namespace platform {

// Keys in their DOS forms: an ordinary key is its byte (Enter 13, Backspace 8,
// Esc 27, Ctrl-T 14h); an extended key is a zero byte and its PC scan code
// (Up 72, Down 80, Left 75, Right 77, F1 to F10 59 to 68).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Begins taking keys from the sysop's terminal. Before this, and on a host
  // with no sysop terminal, ReadKey() finds nothing.
  virtual void Start() = 0;
  // The next key, or an empty string when none is waiting.
  virtual std::string ReadKey() = 0;
  // True when there is a sysop terminal to read keys from at all.
  virtual bool HasTerminal() const = 0;
  // Whether keys can come: false before Start, on a host with no sysop
  // terminal, and once that terminal has gone. A binding that cannot tell
  // says true.
  virtual bool Live() const { return true; }
};

}  // namespace platform
