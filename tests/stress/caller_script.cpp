// SPDX-License-Identifier: MIT
#include "tests/stress/caller_script.h"

namespace stress {

bool CallerScript::Await(std::string_view bytes, std::string_view step) {
  const std::size_t after = door.WaitFor(bytes, seen, stepSeconds);
  if (after == std::string::npos) {
    failure = "no " + std::string(step) + " from the door (pid " + std::to_string(door.Pid()) + ")";
    return false;
  }
  seen = after;
  return true;
}

bool CallerScript::ChooseSay() {
  if (!Await(kPrompt, "prompt")) return false;
  if (!door.Send("1")) failure = "the door took no action key";
  return failure.empty();
}

// The door purges its input after drawing the bar and before it shows the
// cursor block: only from the block on is a typed line kept.
bool CallerScript::WaitForInputBar() {
  return Await(kInputBar, "input bar") && Await(kCursorBlock, "cursor block");
}

bool CallerScript::Type(std::string_view line) {
  if (!door.Send(line)) {
    failure = "the door took no line";
    return false;
  }
  return Await(std::string(line) + std::string(kCursorBlock), "echo");
}

bool CallerScript::PressEnter() {
  if (!door.Send("\r")) failure = "the door took no Enter";
  return failure.empty();
}

bool CallerScript::Post(std::string_view line) {
  return ChooseSay() && WaitForInputBar() && Type(line) && PressEnter();
}

}  // namespace stress
