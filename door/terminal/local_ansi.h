// The local ANSI interpreter: the sysop's screen follows the bytes sent to the
// caller, performing the colour, cursor and clear sequences the door uses.
//
// Sequences performed (ESC, then the bytes up to the first letter):
//   J            clear rows 1 to 24, cursor home (any parameters)
//   m            colour: up to three parameters, attribute 0/1, 30-39, 40 up
//   H h F f      cursor to row;column (two bytes each, read by position)
//   A B C D      up, down, right, left by a one-digit count (left only from
//                column 3 on)
// Positions and moves are clamped to rows 1-24 and columns 1-80; every other
// sequence is dropped. LF is ignored and BS moves left without erasing.
#pragma once

#include <functional>
#include <string_view>

#include "door/door.h"
#include "platform/console.h"

// The door prints, scrolls and clears rows 1 to 24; row 25 is the status line.
inline constexpr int kTextAreaRows = 24;

// Interprets `text` on the console byte by byte, remembering colour codes in
// the state's ansiAttribute, ansiForeground and ansiBackground. `beforeByte`
// runs before each byte (the carrier test). A sequence must lie within one
// call. Any byte string leaves the console inside its 80x25 grid.
void InterpretAnsi(platform::Console& console, DoorState& state, std::string_view text,
                   const std::function<void()>& beforeByte = {});

// Shows a text on the local screen, testing the carrier before each byte when
// the caller is remote.
void ShowLocal(Door& door, std::string_view text);

// A sequence parameter read from a few bytes: leading blanks skipped, a sign,
// digits with an optional fraction, read as far as they go and rounded to the
// nearest whole number (halves to even); no digits give 0.
int ReadParameter(std::string_view bytes);
