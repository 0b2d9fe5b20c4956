// SPDX-License-Identifier: MIT
// A COM port: \\.\COMn opened for overlapped use and set up with the node's
// line format (SetCommState), DTR and RTS raised. Carrier is DCD from
// GetCommModemStatus; on a port without modem lines a failed read or write
// is the carrier loss. The waiter sleeps on the port's line events (a byte
// received, DCD changing) through an overlapped WaitCommEvent. Restoring
// puts back the settings the port had when it was opened.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_line.h"
#include "platform/windows/handle_registry.h"

namespace platform::windows {

// COM port `port` (1 and up) set up with `settings`, or null with a one-line
// reason in `error` naming the port and the failure, such as
// "COM1: The system cannot find the file specified."
std::unique_ptr<SerialLine> OpenComLine(HandleRegistry& registry, int port,
                                        const LineSettings& settings, std::string& error);

}  // namespace platform::windows
