// SPDX-License-Identifier: MIT
#include "platform/windows/windows_process.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace platform::windows {

void WindowsProcess::ReportLine(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    // A short write leaves the tail in `rest` for another turn; a write that succeeds with zero
    // bytes must stop too, or the loop would never end.
    if (!WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

void WindowsProcess::End(int status) {
  // std::exit unwinds no stack, so destructors of local objects cannot flush the line; queued
  // output has to go out here.
  registry_.SendQueuedOutput();
  RestoreConsole();
  std::exit(status);
}

void WindowsProcess::RestoreConsole() {
  // The last picture has to be shown before the display is finished.
  console_.Present();
  display_.Finish();
  keyboard_.Stop();
}

}  // namespace platform::windows
