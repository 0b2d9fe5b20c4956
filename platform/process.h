// The end of the program, and its one plain line for the record.
#pragma once

#include <string_view>

namespace platform {

class Process {
 public:
  virtual ~Process() = default;
  // Writes one plain line to standard error (for a sysop at a terminal and a
  // BBS's log), when the local screen is not shown.
  virtual void ReportLine(std::string_view line) = 0;
  // Ends the program with `status`, the terminal restored. Never returns.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace platform
