// SPDX-License-Identifier: MIT
// The BBS's connection on standard input and output, for BBS packages that
// redirect them (pipes), or a console when the door is run by hand.
//
// A pipe cannot be waited on, so a reader thread of the line's own reads
// standard input and sets an event the waiter sleeps on when bytes or the
// end of input arrive. A console is put in raw mode for the visit (no echo,
// no line editing, keys as the terminal sequences a caller's terminal sends,
// ANSI shown) and put back on every way out. The handles are shared with the
// BBS and never closed.
#pragma once

#include <memory>

#include "platform/serial_line.h"
#include "platform/windows/handle_registry.h"

namespace platform::windows {

// The connection on standard input and output, or null when either is not
// open.
std::unique_ptr<SerialLine> OpenStdioLine(HandleRegistry& registry);

// True when both standard handles are open; decided when the program starts.
bool StandardHandlesOpen();

// Puts back a console's modes that the open connection changed.
void RestoreStdioConsole();

}  // namespace platform::windows
