// SPDX-License-Identifier: MIT
// Console key records in their DOS forms.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_keys.h"

namespace {

using platform::windows::ConsoleKey;
using platform::windows::DosKey;

// Virtual-key codes as the console reports them.
constexpr unsigned kReturn = 0x0D, kBack = 0x08, kEscape = 0x1B, kPrior = 0x21, kNext = 0x22,
                   kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
                   kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF10 = 0x79, kF11 = 0x7A,
                   kF12 = 0x7B, kShift = 0x10, kKeyT = 0x54, kKeyA = 0x41;

// The braces build a string of exactly two characters, a NUL and then the scan code. The cast is
// needed for codes above 127, such as F12's 134, which becomes the byte 86h.
std::string Extended(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// A key is given as its virtual-key code, its UTF-16 character, and then the Ctrl and Alt flags,
// which are false when left out. An empty dos means that the record yields no input.
struct Case {
  const char* what;
  ConsoleKey key;
  std::string dos;
};

TEST(WindowsKeysTest, RecordsBecomeDosKeys) {
  // The key code can outrank the character: 7Fh gives a backspace from the Backspace key but scan
  // code 83 from Del. Alt alone puts an Esc before the character, while Ctrl and Alt together, as
  // AltGr reports them, give the bare character. F11 and F12 do not continue the run of F1 to F10,
  // which ends at 68.
  const Case cases[] = {
      {"letter", {kKeyA, u'a'}, "a"},
      {"Enter", {kReturn, u'\r'}, "\r"},
      {"Backspace", {kBack, u'\b'}, "\b"},
      {"a terminal's Backspace", {kBack, 0x7F}, "\b"},
      {"Esc", {kEscape, 0x1B}, "\x1b"},
      // Wine's console on a terminal reports a lone Esc with no character.
      {"Esc without its character", {kEscape, 0}, "\x1b"},
      {"Ctrl-T", {kKeyT, 0x14, true}, "\x14"},
      {"Alt-a",
       {kKeyA, u'a', false, true},
       "\x1b"
       "a"},
      {"AltGr character", {0x51, u'@', true, true}, "@"},
      {"CP437 letter", {0xDE, u'é'}, "\x82"},
      {"CP437 glyph", {0, u'░'}, "\xb0"},
      {"no CP437 byte", {0, u'€'}, ""},
      {"half a surrogate pair", {0, 0xD83D}, ""},
      {"Shift alone", {kShift, 0}, ""},
      {"Home", {kHome, 0}, Extended(71)},
      {"Up", {kUp, 0}, Extended(72)},
      {"PgUp", {kPrior, 0}, Extended(73)},
      {"Left", {kLeft, 0}, Extended(75)},
      {"Right", {kRight, 0}, Extended(77)},
      {"End", {kEnd, 0}, Extended(79)},
      {"Down", {kDown, 0}, Extended(80)},
      {"PgDn", {kNext, 0}, Extended(81)},
      {"Ins", {kInsert, 0}, Extended(82)},
      {"Del, even with a character", {kDelete, 0x7F}, Extended(83)},
      {"F1", {kF1, 0}, Extended(59)},
      {"F10", {kF10, 0}, Extended(68)},
      {"F11", {kF11, 0}, Extended(133)},
      {"F12", {kF12, 0}, Extended(134)},
  };
  for (const Case& c : cases) EXPECT_EQ(DosKey(c.key), c.dos) << c.what;
}

}  // namespace
