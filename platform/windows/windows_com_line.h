// SPDX-License-Identifier: MIT
// A COM port: \\.\COMn opened for overlapped use and set up with the node's
// line format (SetCommState), DTR and RTS raised; or the open port a BBS
// lent, as the BBS set it up. Carrier is DCD from GetCommModemStatus; on a
// port without modem lines a failed read or write is the carrier loss. The
// waiter sleeps on a read kept waiting for the next byte and on the port's
// line events (DCD changing, a line error) through an overlapped
// WaitCommEvent. Restoring puts back the settings and timeouts the port had
// when it was opened.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_line.h"
#include "platform/windows/handle_registry.h"

namespace platform::windows {

// The COM port whose inherited handle a BBS lent: its speed and line format
// as the BBS set them; null when `handle` is no open COM port or was not
// opened for overlapped input and output, without which a wait would block.
std::unique_ptr<SerialLine> OpenLentComLine(HandleRegistry& registry, std::int64_t handle);
// COM port `port` (1 and up) set up with `settings`, or null with a one-line
// reason in `error` naming the port and the failure, such as
// "COM1: The system cannot find the file specified."
std::unique_ptr<SerialLine> OpenComLine(HandleRegistry& registry, int port,
                                        const LineSettings& settings, std::string& error);

}  // namespace platform::windows
