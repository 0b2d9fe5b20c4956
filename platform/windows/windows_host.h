// SPDX-License-Identifier: MIT
// The real host on Windows: the sysop's console, the files, the clock, the
// COM ports, the caller's socket and the BBS's redirected standard handles.
// The only code that includes Windows headers lives in this folder.
#pragma once

#include <memory>

#include "platform/make_host.h"

namespace platform::windows {

class WindowsHost final : public HostBinding {
 public:
  // `textArea` is the number of rows that the console scrolls and clears (24
  // for the door, whose row 25 is the status line; 25 for the setup utility).
  explicit WindowsHost(int textArea);
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  Host& host() override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace platform::windows
