#include "platform/posix/posix_lines.h"

#include <unistd.h>

#include "platform/posix/posix_line_connection.h"
#include "platform/posix/posix_line_device.h"

namespace platform::posix {

PosixLines::PosixLines(PollRegistry& registry) : registry_(registry) {}

PosixLines::~PosixLines() = default;

std::unique_ptr<SerialLine> PosixLines::OpenConnection() {
  return OpenConnectionOn(registry_, STDIN_FILENO, STDOUT_FILENO);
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
