// SPDX-License-Identifier: MIT
// The end of the program on Windows: the sysop's console put back, then exit.
#pragma once

#include "platform/console.h"
#include "platform/process.h"
#include "platform/windows/handle_registry.h"
#include "platform/windows/windows_console.h"

namespace platform::windows {

class WindowsProcess : public Process {
 public:
  WindowsProcess(HandleRegistry& registry, Console& console, WindowsDisplay& display,
                 WindowsKeyboard& keyboard)
      : registry_(registry), console_(console), display_(display), keyboard_(keyboard) {}

  // The line and CR LF on standard error, written at once.
  void ReportLine(std::string_view line) override;
  // The console half of Exit, also done when the program ends by returning.
  void RestoreConsole();

 private:
  // Sends what the caller's line holds, shows the last picture, puts the
  // console back and exits with `status`.
  [[noreturn]] void End(int status) override;

  HandleRegistry& registry_;
  Console& console_;
  WindowsDisplay& display_;
  WindowsKeyboard& keyboard_;
};

}  // namespace platform::windows
