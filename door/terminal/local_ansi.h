// The local ANSI interpreter: the sysop's screen follows the bytes sent to the
// caller, performing the colour, cursor and clear sequences the door uses.
#pragma once

#include <functional>
#include <string_view>

#include "door/door.h"
#include "platform/console.h"

// Interprets `text` on the console byte by byte, remembering colour codes in
// the state's ansiAttribute, ansiForeground and ansiBackground. `beforeByte`
// runs before each byte (the carrier test). A sequence must lie within one
// call. Any byte string leaves the console inside its 80x25 grid.
void InterpretAnsi(platform::Console& console, DoorState& state, std::string_view text,
                   const std::function<void()>& beforeByte = {});

// Shows a text on the local screen, testing the carrier before each byte when
// the caller is remote.
void ShowLocal(Door& door, std::string_view text);
