// SPDX-License-Identifier: MIT
// Builds and sends the select-graphic-rendition and cursor-position sequences.
#include "door/terminal/ansi_sequences.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "door/terminal/colour_output.h"
#include "door/waiting.h"
#include "platform/colour_order.h"

namespace {

// The ASCII digit of 0 to 9.
char Digit(int value) {
  return static_cast<char>('0' + value);
}

}  // namespace

Text ColourSequence(int foreground, int background) {
  // Colour numbers outside the palette give the black entries.
  int attribute = 0;
  int foregroundCode = 30;
  if (foreground >= 0 && foreground <= 15) {
    attribute = foreground >= 8 ? 1 : 0;
    foregroundCode = 30 + platform::AnsiColourOfPc(foreground);
  }
  int backgroundCode = 40;
  if (background >= 0 && background <= 7) {
    backgroundCode = 40 + platform::AnsiColourOfPc(background);
  }
  // ESC[a;F;Bm, put together in place: the attribute is one digit, each
  // code two.
  const char sequence[] = {'\x1b',
                           '[',
                           Digit(attribute),
                           ';',
                           Digit(foregroundCode / 10),
                           Digit(foregroundCode % 10),
                           ';',
                           Digit(backgroundCode / 10),
                           Digit(backgroundCode % 10),
                           'm'};
  return Text(sequence, sizeof sequence);
}

Text CursorSequence(int column, int row) {
  // ESC[r;cH, the numbers written in decimal without a string each.
  // Two numbers of at most 11 characters each fit; the last byte is kept
  // for the H whatever they are.
  char bytes[32] = {'\x1b', '['};
  char* const last = std::end(bytes) - 1;
  char* end = std::to_chars(bytes + 2, last, row).ptr;
  if (end < last) *end++ = ';';
  end = std::to_chars(end, last, column).ptr;
  *end++ = 'H';
  return Text(bytes, static_cast<std::size_t>(end - bytes));
}

void SetColour(Door& door, int foreground, int background, bool buildOnly) {
  // ESC[a;F;Bm: bright or not, then the foreground and background digits.
  Text sequence = ColourSequence(foreground, background);
  // A lost caller ends the run before anything is sent or remembered.
  EndIfRemoteCarrierLost(door);
  // Send it unless only the sequence was asked for.
  if (!buildOnly) Send(door, sequence);
  // Remember it: SendText takes it from here to replace a colour code.
  door.state.lastColour = std::move(sequence);
}

void MoveCursor(Door& door, int column, int row) {
  // Only the 80x24 text area can be addressed; row 25 is the status line.
  if (column < 1 || column > 80 || row < 1 || row > 24) return;
  // ESC[r;cH, row first.
  Text sequence = CursorSequence(column, row);
  // A lost caller ends the run.
  EndIfRemoteCarrierLost(door);
  // To the caller, and to the local screen, which moves its cursor too.
  SendText(door, sequence);
}
