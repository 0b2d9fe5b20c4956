// SPDX-License-Identifier: MIT
// The end of the program on the host: the sysop's terminal put back, the
// caller's connection restored, then exit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/posix/poll_registry.h"
#include "platform/posix/posix_terminal.h"
#include "platform/process.h"

namespace platform::posix {

class PosixProcess : public Process {
 public:
  PosixProcess(PollRegistry& registry, Console& console, PosixDisplay& display,
               PosixKeyboard& keyboard)
      : registry_(registry), console_(console), display_(display), keyboard_(keyboard) {}

  // The line and a line end on standard error, written at once.
  void ReportLine(std::string_view line) override;
  // The line on standard error once the terminal's own screen is back (the
  // last few lines, should many come).
  void ReportAfterScreen(std::string_view line) override;
  // The terminal half of Exit, also done when the program ends by returning;
  // then the lines kept for after the screen.
  void RestoreTerminal();

 private:
  PollRegistry& registry_;
  // Sends what is queued for the caller, shows the last picture, puts the
  // sysop's terminal and the caller's connection back, and exits with `status`.
  [[noreturn]] void End(int status) override;

  Console& console_;
  PosixDisplay& display_;
  PosixKeyboard& keyboard_;
  std::vector<std::string> afterScreen_;
};

}  // namespace platform::posix
