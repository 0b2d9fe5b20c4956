// SPDX-License-Identifier: MIT
#include "platform/posix/posix_process.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/posix_lines.h"
#include "platform/posix/posix_write.h"

namespace platform::posix {

// Ends the program in a fixed order: the caller's queued bytes, the sysop's terminal, the lines
// kept for after the screen, the caller's connection, then exit.
void PosixProcess::ReportLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

void PosixProcess::End(int status) {
  registry_.SendQueuedOutput();
  RestoreTerminal();
  PosixLines::RestoreConnectionNow();
  std::exit(status);
}

void PosixProcess::ReportAfterScreen(std::string_view line) {
  constexpr std::size_t kMostLines = 8;
  // A ninth line pushes out the oldest.
  if (afterScreen_.size() == kMostLines) afterScreen_.erase(afterScreen_.begin());
  afterScreen_.emplace_back(line);
}

void PosixProcess::RestoreTerminal() {
  console_.Present();
  display_.Finish();
  keyboard_.Stop();
  for (const std::string& line : afterScreen_) ReportLine(line);
  // Emptied so that a second call does not print them again.
  afterScreen_.clear();
}

}  // namespace platform::posix
