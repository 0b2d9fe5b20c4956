// Builds and sends the select-graphic-rendition and cursor-position sequences.
#include "door/terminal/ansi_sequences.h"

#include <string>

#include "door/terminal/colour_output.h"
#include "door/waiting.h"
#include "platform/colour_order.h"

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
  return "\x1b[" + std::to_string(attribute) + ";" + std::to_string(foregroundCode) + ";" +
         std::to_string(backgroundCode) + "m";
}

Text CursorSequence(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void SetColour(Door& door, int foreground, int background, bool buildOnly) {
  // 1-2. Build ESC[a;F;Bm.
  Text sequence = ColourSequence(foreground, background);
  // 3. A lost caller ends the run before anything is sent or remembered.
  EndIfRemoteCarrierLost(door);
  // 4. Send it unless only the sequence was asked for.
  if (!buildOnly) Send(door, sequence);
  // 5. Remember it for SendText.
  door.state.lastColour = sequence;
}

void MoveCursor(Door& door, int column, int row) {
  // 1. Only the 80x24 text area can be addressed; row 25 is the status line.
  if (column < 1 || column > 80 || row < 1 || row > 24) return;
  // 2. ESC[r;cH, row first.
  Text sequence = CursorSequence(column, row);
  // 3. A lost caller ends the run.
  EndIfRemoteCarrierLost(door);
  // 4. Send it.
  SendText(door, sequence);
}
