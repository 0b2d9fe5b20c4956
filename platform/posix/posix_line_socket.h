// SPDX-License-Identifier: MIT
// The caller's connection on a socket the BBS left open for the program, as
// packages that write DOOR32.SYS start socket doors: the BBS accepted the
// caller, negotiated telnet, and lends the connected socket by its number.
//
// Telnet stays on the socket, so what is read goes through the telnet decoder
// and every FFh sent is doubled. The socket's flags are shared with the BBS's
// copy and are left alone: each read and write is non-blocking by itself
// (MSG_DONTWAIT). Carrier is lost at the end of input, on ECONNRESET or EPIPE,
// on POLLHUP or POLLRDHUP, on SIGHUP, and after a send that stalls as long
// as the idle limit. At the end the door only closes its descriptor: a
// shutdown() would cut the BBS's own copy of the connection too.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/posix/poll_registry.h"
#include "platform/serial_line.h"

namespace platform::posix {

// The line on descriptor `handle`, or null when it is not an open stream
// socket (-1, a closed number, a file, a pipe, a terminal).
std::unique_ptr<SerialLine> OpenSocketLine(PollRegistry& registry, std::int64_t handle);

}  // namespace platform::posix
