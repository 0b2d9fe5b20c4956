// SPDX-License-Identifier: MIT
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

#include <cstddef>
#include <string>
#include <string_view>

#include "door/door.h"
#include "platform/console.h"

// The door prints, scrolls and clears rows 1 to 24; row 25 is the status line.
inline constexpr int kTextAreaRows = 24;

// Turns the bytes of one text into console calls, remembering colour codes in
// the state's ansiAttribute, ansiForeground and ansiBackground. Made for one
// text, so a sequence cut off at its end is dropped.
class AnsiInterpreter {
 public:
  // Printing scrolls rows 1 to 24 only, and a cursor left on the status line
  // goes back to the text area, so nothing here ever writes on row 25.
  AnsiInterpreter(platform::Console& console, DoorState& state, std::string_view text);
  // What the interpreter does to the console before a text: its text area
  // set, the cursor brought back into it.
  static void EnterTextArea(platform::Console& console) {
    console.SetTextArea(kTextAreaRows);
    if (console.Row() > kTextAreaRows) console.SetCursor(kTextAreaRows, console.Column());
  }

  // Handles byte `at` of the text.
  void Feed(std::size_t at);
  // How many bytes from `at` on Feed would only print (outside a sequence)
  // or only collect (inside one): up to the next LF, BS or ESC, or inside a
  // sequence the next letter.
  std::size_t Run(std::size_t at) const;
  // Feeds the first `count` bytes of such a run at once.
  void FeedRun(std::size_t at, std::size_t count) {
    if (inSequence_) return;
    // A single byte (between the BS of an erase's echo, say) goes straight to
    // its cell.
    if (count == 1) {
      console_.PrintByte(static_cast<unsigned char>(text_[at]));
    } else {
      console_.Print(text_.substr(at, count));
    }
  }

 private:
  std::string_view Collected(std::size_t end);
  void Perform(char letter, std::string_view s);
  void Position(std::string_view s);
  void Move(std::string_view s, int rowStep, int columnStep);
  void Colour(std::string_view s);
  void MoveTo(int row, int column);

  platform::Console& console_;
  DoorState& state_;
  std::string_view text_;
  bool inSequence_ = false;
  std::size_t sequenceStart_ = 0;  // where the ESC of the open sequence is in the text
  std::string filtered_;           // a sequence's bytes without the LF and BS among them
};

// Interprets `text` on the console byte by byte, asking `carrierLost()` before
// each byte; once it says true, the rest of the text is not shown and the
// result is false. A sequence must lie within one call. Any byte string
// leaves the console inside its 80x25 grid.
template <typename CarrierLost>
bool InterpretAnsi(platform::Console& console, DoorState& state, std::string_view text,
                   CarrierLost&& carrierLost) {
  // A text without ESC holds no sequence: each byte is printed, BS moves
  // left and LF is ignored, as Feed would do them, in one tight loop (the
  // echoes of typed keys are such texts).
  if (!HoldsByte(text, '\x1b')) {
    AnsiInterpreter::EnterTextArea(console);
    for (const char c : text) {
      if (carrierLost()) return false;
      if (c == '\b') {
        console.CursorLeft();
      } else if (c != '\n') {
        console.PrintByte(static_cast<unsigned char>(c));
      }
    }
    return true;
  }
  AnsiInterpreter interpreter(console, state, text);
  std::size_t at = 0;
  while (at < text.size()) {
    // A run of bytes that are only printed or collected: the carrier is
    // tested before each of them, then the bytes it let through are fed at
    // once. Feeding them changes no carrier, so the screen ends as it would
    // byte by byte.
    const std::size_t run = interpreter.Run(at);
    std::size_t tested = 0;
    while (tested < run && !carrierLost()) ++tested;
    interpreter.FeedRun(at, tested);
    if (tested < run) return false;
    at += run;
    // The byte that ends the run acts on its own.
    if (at < text.size()) {
      if (carrierLost()) return false;
      interpreter.Feed(at++);
    }
  }
  return true;
}

// The same without a carrier to test.
inline void InterpretAnsi(platform::Console& console, DoorState& state, std::string_view text) {
  InterpretAnsi(console, state, text, [] { return false; });
}

// Shows a text on the local screen, testing the carrier before each byte when
// the caller is remote; a loss ends the run before the rest is shown.
void ShowLocal(Door& door, std::string_view text);

// A sequence parameter read from a few bytes: leading blanks skipped, a sign,
// digits with an optional fraction, read as far as they go and rounded to the
// nearest whole number (halves to even); no digits give 0.
int ReadParameter(std::string_view bytes);
