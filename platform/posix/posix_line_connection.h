// SPDX-License-Identifier: MIT
// The BBS's own connection to the caller: the door reads the caller on one
// descriptor and writes to them on another (standard input and output, as
// Linux BBS packages run native doors). Speed and line format belong to the
// BBS; only a terminal device is put in raw mode for the visit, and put back
// on every way out.
#pragma once

#include <memory>

#include "platform/posix/poll_registry.h"
#include "platform/serial_line.h"

namespace platform::posix {

// The connection on `readFd` and `writeFd`, or null when either is not open.
// A terminal among them is put in raw mode (no echo, no line editing, no
// signals from keys, no input or output processing, 8-bit) until the line is
// restored or destroyed. The descriptors are shared with the BBS: their
// O_NONBLOCK flag is left alone and they are never closed.
std::unique_ptr<SerialLine> OpenConnectionOn(PollRegistry& registry, int readFd, int writeFd);

// Puts back the terminal settings of the open connection, if it changed any.
// Only async-signal-safe calls (tcsetattr), for the fatal-signal handler.
void RestoreConnectionTerminals();

}  // namespace platform::posix
