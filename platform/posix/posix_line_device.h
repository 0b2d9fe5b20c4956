// SPDX-License-Identifier: MIT
// A COM port as a host serial device.
//
// COMn is the entry "COMn" in the current directory (a link the sysop made to
// the node's device, such as /dev/ttyUSB0 or a pty); without that entry there
// is no device, and no /dev/ttyS* is ever opened by guess. It is opened without becoming the
// controlling terminal and set to raw mode with the node's line format; DTR and RTS are raised.
// HUPCL is cleared, so neither closing it nor the program's exit hangs the line up, and restoring
// keeps it cleared.
//
// Carrier is DCD on a device with modem lines. A device without them (a pty)
// has no DCD: there a hang-up of the other side is the carrier loss.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/posix/poll_registry.h"
#include "platform/serial_line.h"

namespace platform::posix {

// True when the entry "COMn" for `port` exists (a dangling link included, so
// that its open can say what is wrong).
bool DeviceEntryExists(int port);

// COM port `port` (1 and up) set up with `settings`, or null with a one-line
// reason in `error` naming the port, the device and the failure, such as
// "COM1: /dev/ttyUSB0: No such file or directory".
std::unique_ptr<SerialLine> OpenDeviceLine(PollRegistry& registry, int port,
                                           const LineSettings& settings, std::string& error);

// The raw settings for the line: `current` with the data bits (7, else 8),
// parity, stop bits, speed (0, or a rate with no Bxxx constant, leaves it)
// and flow control of `settings`; the receiver on, DCD not obeyed by the
// kernel (the line reads it itself) and no hang-up on close.
termios DeviceTermios(const termios& current, const LineSettings& settings);

}  // namespace platform::posix
