// Builds and sends the select-graphic-rendition and cursor-position sequences.
#include "door/terminal/ansi_sequences.h"

#include <array>
#include <string>

#include "door/run_end.h"
#include "door/terminal/colour_output.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) to the
// ANSI colour digit of the same colour.
constexpr std::array<int, 8> kAnsiDigit = {0, 4, 2, 6, 1, 5, 3, 7};

bool RemoteCarrierLost(Door& door) {
  return door.state.remotePort > 0 && door.port.CarrierLost();
}

}  // namespace

Text ColourSequence(int foreground, int background) {
  // Colour numbers outside the palette give the black entries.
  int attribute = 0;
  int foregroundCode = 30;
  if (foreground >= 0 && foreground <= 15) {
    attribute = foreground >= 8 ? 1 : 0;
    foregroundCode = 30 + kAnsiDigit[static_cast<std::size_t>(foreground % 8)];
  }
  int backgroundCode = 40;
  if (background >= 0 && background <= 7) {
    backgroundCode = 40 + kAnsiDigit[static_cast<std::size_t>(background)];
  }
  return "\x1b[" + std::to_string(attribute) + ";" + std::to_string(foregroundCode) + ";" +
         std::to_string(backgroundCode) + "m";
}

Text CursorSequence(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void SetColour(Door& door, int foreground, int background, bool buildOnly) {
  // ESC[a;F;Bm: bright or not, then the foreground and background digits.
  Text sequence = ColourSequence(foreground, background);
  // A lost caller ends the run before anything is sent or remembered.
  if (RemoteCarrierLost(door)) EndRun(door);
  // Send it unless only the sequence was asked for.
  if (!buildOnly) Send(door, sequence);
  // Remember it: SendText takes it from here to replace a colour code.
  door.state.lastColour = sequence;
}

void MoveCursor(Door& door, int column, int row) {
  // Only the 80x24 text area can be addressed; row 25 is the status line.
  if (column < 1 || column > 80 || row < 1 || row > 24) return;
  // ESC[r;cH, row first.
  Text sequence = CursorSequence(column, row);
  // A lost caller ends the run.
  if (RemoteCarrierLost(door)) EndRun(door);
  // To the caller, and to the local screen, which moves its cursor too.
  SendText(door, sequence);
}
