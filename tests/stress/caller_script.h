// SPDX-License-Identifier: MIT
// The caller's side of a visit, each step sent once the door is ready for it:
// the action key once the prompt is shown, the line once the input bar is
// drawn and the door has discarded what was typed ahead, Enter once the line
// is echoed (sent together, line and Enter would form one unit, which is no
// Enter).
#pragma once

#include <string>
#include <string_view>

#include "tests/stress/door_process.h"

namespace stress {

inline constexpr std::string_view kPrompt = "Enter Your Choice: ";
inline constexpr std::string_view kInputBar = "\x1b[1;37;41m";
inline constexpr std::string_view kCursorBlock = "\xde\b";

struct CallerScript {
  explicit CallerScript(DoorProcess& d) : door(d) {}
  DoorProcess& door;
  double stepSeconds = 30;  // the longest a step may take
  std::size_t seen = 0;     // the output read so far
  std::string failure;      // the step that did not happen

  // Waits for the prompt and presses 1 (say).
  bool ChooseSay();
  // Waits until the input bar is ready for typing.
  bool WaitForInputBar();
  // Types `line` and waits for its echo.
  bool Type(std::string_view line);
  bool PressEnter();
  // All of the above: the visit up to its Enter.
  bool Post(std::string_view line);

 private:
  bool Await(std::string_view bytes, std::string_view step);
};

}  // namespace stress
