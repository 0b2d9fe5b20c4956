// SPDX-License-Identifier: MIT
#include "platform/posix/posix_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/posix_line_connection.h"
#include "platform/posix/posix_line_device.h"
#include "platform/posix/posix_line_socket.h"

namespace platform::posix {

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

// Whether the BBS gave the program its connection is decided now, before the
// program opens a descriptor of its own that could take a closed 0 or 1.
PosixLines::PosixLines(PollRegistry& registry)
    : PosixLines(registry, IsOpen(STDIN_FILENO) && IsOpen(STDOUT_FILENO)) {}

PosixLines::PosixLines(PollRegistry& registry, bool connectionPresent)
    : registry_(registry), connectionPresent_(connectionPresent) {}

PosixLines::~PosixLines() = default;

std::unique_ptr<SerialLine> PosixLines::OpenConnection() {
  if (!connectionPresent_) return nullptr;
  return OpenConnectionOn(registry_, STDIN_FILENO, STDOUT_FILENO);
}

bool PosixLines::DeviceNamed(int port) {
  return DeviceEntryExists(port);
}

std::unique_ptr<SerialLine> PosixLines::OpenSocket(std::int64_t handle) {
  return OpenSocketLine(registry_, handle);
}

// The IRQ of a DOS port has no meaning on the host and never reaches here.
std::unique_ptr<SerialLine> PosixLines::OpenDevice(int port, const LineSettings& settings,
                                                   std::string& error) {
  return OpenDeviceLine(registry_, port, settings, error);
}

void PosixLines::RestoreConnectionNow() {
  RestoreConnectionTerminals();
}

}  // namespace platform::posix
