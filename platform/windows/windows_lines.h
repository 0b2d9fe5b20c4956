// SPDX-License-Identifier: MIT
// The caller's connection on Windows: the BBS's connection on standard input
// and output, the socket DOOR32.SYS names, or a COM port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_line.h"
#include "platform/windows/handle_registry.h"

namespace platform::windows {

class WindowsLines : public SerialLines {
 public:
  explicit WindowsLines(HandleRegistry& registry) : registry_(registry) {}

  // Standard input and output, when both were open when the program started.
  std::unique_ptr<SerialLine> OpenConnection() override;
  // The inherited socket `handle`, with telnet spoken on it.
  std::unique_ptr<SerialLine> OpenSocket(std::int64_t handle) override;
  // The COM port handle a Windows BBS made inheritable.
  std::unique_ptr<SerialLine> OpenLentPort(std::int64_t handle) override;
  // Windows names its COM ports itself: every port is named.
  bool DeviceNamed(int) override { return true; }
  // \\.\COMn.
  std::unique_ptr<SerialLine> OpenDevice(int port, const LineSettings& settings,
                                         std::string& error) override;

 private:
  HandleRegistry& registry_;
};

}  // namespace platform::windows
