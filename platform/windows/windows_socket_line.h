// SPDX-License-Identifier: MIT
// The caller's connection on a socket the BBS made inheritable and named in
// DOOR32.SYS, with telnet spoken on it.
//
// The inherited handle is used through a duplicate that the program makes of
// it for itself (WSADuplicateSocketW to its own process): under Wine an
// inherited socket is only half a socket, whose send and closesocket fail,
// and the duplicate is whole there as on Windows. Its network events (data,
// room to send, close) set an event that the waiter sleeps on. The socket is
// closed at the end of the visit and never shut down, so the BBS's own copy
// keeps the caller.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/serial_line.h"
#include "platform/windows/handle_registry.h"

namespace platform::windows {

// The line on socket `handle`, or null when it is not an open socket.
std::unique_ptr<SerialLine> OpenSocketLine(HandleRegistry& registry, std::int64_t handle);

// Starts Windows Sockets for the program (once; it stays up until the end).
bool StartSockets();

}  // namespace platform::windows
