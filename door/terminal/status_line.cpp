// SPDX-License-Identifier: MIT
// The screen frame: both screens cleared, and the sysop's status line drawn on
// row 25 of the local console only.
#include "door/terminal/status_line.h"

#include <algorithm>
#include <array>
#include <string>

#include "door/terminal/ansi_sequences.h"
#include "door/terminal/colour_output.h"
#include "door/terminal/local_ansi.h"
#include "door/waiting.h"

namespace {

// One field of the status line and its colour (foreground on background).
struct StatusField {
  Text text;
  int foreground;
  int background;
};

// The fields fill row 25's 80 columns exactly.
std::array<StatusField, 7> StatusFields(const DoorState& state) {
  return {{
      {Text(5, ' '), 12, 4},
      {FitText(StripColourCodes(state.bbsName), 16), 10, 4},
      {"\xb3 ", 0, 4},
      {FitText(state.callerName, 22), 10, 4},
      {" \xb3 ", 0, 4},
      {"^T = Chat                   ", 14, 4},
      {Text(4, ' '), 12, 4},
  }};
}

void DrawStatusLine(Door& door) {
  platform::Console& console = door.host.console;
  // Row 25 lies below the text area, so printing on it never scrolls.
  console.SetTextArea(kTextAreaRows);
  console.SetCursor(25, 1);
  // Each field in its colour, no line end.
  for (const StatusField& field : StatusFields(door.state)) {
    console.SetColour(field.foreground, field.background);
    console.Print(field.text);
  }
  // Both cursors home.
  MoveCursor(door, 1, 1);
  // Light grey on black for what follows.
  console.SetColour(7, 0);
}

}  // namespace

Text StripColourCodes(std::string_view text) {
  // A working copy with one blank appended.
  Text copy = Text(text) + ' ';
  // Each back-quote of the original marks itself and the byte after it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') copy[i] = copy[i + 1] = '*';
  }
  // Every asterisk goes, marked or literal.
  std::erase(copy, '*');
  return copy;
}

void DrawFrame(Door& door) {
  // Light grey on black on both screens.
  SetColour(door, 7, 0, /*buildOnly=*/false);
  // A lost caller ends the run before anything is cleared.
  EndIfRemoteCarrierLost(door);
  // Clear the caller's screen and the local text area.
  Send(door, "\x1b[2J");
  // The status line, on the local console only.
  if (door.state.statusLineOn > 0) DrawStatusLine(door);
}
