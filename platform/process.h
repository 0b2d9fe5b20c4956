// SPDX-License-Identifier: MIT
// The end of the program, and its one plain line for the record.
#pragma once

#include <cstdlib>
#include <string_view>

namespace platform {

class Process {
 public:
  virtual ~Process() = default;
  // Writes one plain line to standard error (for a sysop at a terminal and a
  // BBS's log), when the local screen is not shown.
  virtual void ReportLine(std::string_view line) = 0;
  // Keeps a line that the local screen shows as the program stops readable
  // after the end: a binding whose screen goes away with the program (a
  // terminal's screen of the program's own) writes it to standard error once
  // the terminal is given back; one whose screen stays needs do nothing.
  virtual void ReportAfterScreen(std::string_view /*line*/) {}
  // Ends the program with `status`, the terminal restored. Never returns.
  // GCC does not carry [[noreturn]] through a virtual call, so the callers
  // reach the binding's End through this one call that says it; a binding
  // whose End came back would be a fault, and stops the program here.
  [[noreturn]] void Exit(int status) {
    End(status);
    std::abort();
  }

 protected:
  // The binding's end of the program, which Exit calls.
  [[noreturn]] virtual void End(int status) = 0;
};

}  // namespace platform
