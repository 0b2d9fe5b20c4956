// SPDX-License-Identifier: MIT
// Colour-code output: colour codes become ANSI colour sequences, and the same
// bytes go to the caller and to the local screen.
#include "door/terminal/colour_output.h"

#include "door/terminal/ansi_sequences.h"
#include "door/terminal/local_ansi.h"
#include "door/waiting.h"

int ColourOfCode(unsigned char code) {
  if (code >= '1' && code <= '9') return code - '0';
  switch (code) {
    case '0':
      return 10;
    case '!':
      return 11;
    case '@':
      return 12;
    case '#':
      return 13;
    case '$':
      return 14;
    case '%':
      return 15;
    default:
      return 7;
  }
}

namespace {

// The door's replacement: each code's sequence built by SetColour, which
// tests the carrier first and leaves the sequence in lastColour.
Text ReplaceColourCodes(Door& door, std::string_view text) {
  return ::ReplaceColourCodes(text, [&door](int colour) -> const Text& {
    SetColour(door, colour, 0, /*buildOnly=*/true);
    return door.state.lastColour;
  });
}

// Whether `text` holds a back-quote, the start of a colour code.
bool HasColourCode(std::string_view text) { return HoldsByte(text, '`'); }

// To the caller (nothing goes out while no port is open) ... and the same
// bytes to the local screen.
void SendAndShow(Door& door, std::string_view bytes) {
  door.port.SendString(bytes);
  ShowLocal(door, bytes);
}

}  // namespace

void SendText(Door& door, Text& text) {
  // A caller whose carrier is gone gets nothing more.
  EndIfRemoteCarrierLost(door);
  if (HasColourCode(text)) text = ReplaceColourCodes(door, text);
  SendAndShow(door, text);
}

void Send(Door& door, std::string_view text) {
  // As SendText, on the constant itself: a text without a back-quote is sent
  // as it is, any other as its replacement.
  EndIfRemoteCarrierLost(door);
  if (!HasColourCode(text)) {
    SendAndShow(door, text);
  } else {
    SendAndShow(door, ReplaceColourCodes(door, text));
  }
}
