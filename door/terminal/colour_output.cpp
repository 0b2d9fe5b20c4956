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

void SendText(Door& door, Text& text) {
  // A caller whose carrier is gone gets nothing more.
  EndIfRemoteCarrierLost(door);

  // Replace colour codes from left to right while the first back-quote has
  // a byte after it. An inserted sequence holds no back-quote, so the search
  // can go on from where the sequence was put.
  std::size_t at = text.find('`');
  while (at != Text::npos && at + 1 < text.size()) {
    const int colour = ColourOfCode(static_cast<unsigned char>(text[at + 1]));
    SetColour(door, colour, 0, /*buildOnly=*/true);
    const Text& sequence = door.state.lastColour;
    text.replace(at, 2, sequence);
    at = text.find('`', at + sequence.size());
  }

  // A dangling final back-quote is dropped.
  if (!text.empty() && text.back() == '`') text.pop_back();

  // To the caller (nothing goes out while no port is open) ...
  door.port.SendString(text);
  // ... and the same bytes to the local screen.
  ShowLocal(door, text);
}

void Send(Door& door, std::string_view text) {
  Text copy(text);
  SendText(door, copy);
}
