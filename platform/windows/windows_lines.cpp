// SPDX-License-Identifier: MIT
#include "platform/windows/windows_lines.h"

#include "platform/windows/windows_com_line.h"
#include "platform/windows/windows_socket_line.h"
#include "platform/windows/windows_stdio_line.h"

namespace platform::windows {

std::unique_ptr<SerialLine> WindowsLines::OpenConnection() {
  return OpenStdioLine(registry_);
}

std::unique_ptr<SerialLine> WindowsLines::OpenSocket(std::int64_t handle) {
  return OpenSocketLine(registry_, handle);
}

std::unique_ptr<SerialLine> WindowsLines::OpenLentPort(std::int64_t handle) {
  return OpenLentComLine(registry_, handle);
}

// The IRQ of a DOS port has no meaning on the host and never reaches here.
std::unique_ptr<SerialLine> WindowsLines::OpenDevice(int port, const LineSettings& settings,
                                                     std::string& error) {
  return OpenComLine(registry_, port, settings, error);
}

}  // namespace platform::windows
