// SPDX-License-Identifier: MIT
// Sleeping between the passes of a polling loop: one WaitForMultipleObjects
// over the console input, the caller's line and the stop event, bounded by
// the deadline, so an idle program costs nothing.
#pragma once

#include "platform/waiter.h"
#include "platform/windows/handle_registry.h"
#include "platform/windows/windows_console.h"

namespace platform::windows {

class WindowsWaiter : public Waiter {
 public:
  WindowsWaiter(HandleRegistry& registry, WindowsKeyboard& keyboard)
      : registry_(registry), keyboard_(keyboard) {}

  // Sleeps until a registered handle or the console input is signalled, a
  // stop is asked for, or `seconds` pass. Returns at once when a key is
  // already waiting.
  void WaitForInput(double seconds) override;
  // Ctrl-C, Ctrl-Break, the console closing, logoff or shutdown.
  bool StopRequested() override;

 private:
  HandleRegistry& registry_;
  WindowsKeyboard& keyboard_;
};

}  // namespace platform::windows
