// SPDX-License-Identifier: MIT
// Code page 437 as a PC screen draws it, for UTF-8 terminals: every byte is a
// glyph (the control bytes too), and typed characters map back. The sysop's
// screen draws every byte this way; a UTF-8 caller gets the bytes from 80h on
// as glyphs and the control bytes as controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Unicode code point of the glyph that `byte` shows (00h shows a blank).
char32_t Cp437Glyph(std::uint8_t byte);

// The CP437 byte whose glyph is `codePoint`; nothing when no byte shows it.
// A blank is 20h, never 00h.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint);

// Appends `codePoint` encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Writes `codePoint` encoded as UTF-8 at `at`, which has room for
// kLongestUtf8 bytes; returns the end of what it wrote.
constexpr std::size_t kLongestUtf8 = 4;
char* PutUtf8(char* at, char32_t codePoint);

// `bytes` in CP437 for a caller's UTF-8 terminal: 80h-FFh as their glyphs,
// the bytes below 80h as they are, so that ESC, CR, LF and BS still act.
std::string Cp437ToCallerUtf8(std::string_view bytes);

// What a caller typed, taken as one unit (the bytes that came together),
// as CP437. A unit in which every byte from 80h on belongs to a whole, valid
// UTF-8 character (a lead byte C2h-F4h and its continuation bytes 80h-BFh)
// came from a UTF-8 terminal: each such character becomes the CP437 byte
// that shows it, or '?' where none does. Any other unit is CP437 already and
// comes back as it is: a CP437 keyboard never types a box-drawing byte and
// then an accented letter, and pasted CP437 art holds bytes that no UTF-8
// text holds (a lone shade or block, a line of box drawing).
std::string TypedUnitAsCp437(std::string_view unit);
// The bytes at the end of `unit` that begin a valid UTF-8 character and may
// be its first part: the rest may still be on its way. 0 when there are none.
std::size_t Utf8CharacterBegunAtEnd(std::string_view unit);

// Turns a caller's UTF-8 back into CP437, byte by byte as it arrives: a
// character of several bytes gives its one CP437 byte once its last byte is
// in. A character no CP437 byte shows, and bytes that are no UTF-8, give
// nothing.
class Utf8ToCp437 {
 public:
  // Appends the CP437 byte that `byte` completes, if any, to `out`.
  void Feed(std::uint8_t byte, std::string& out);
  // Forgets a character begun and not finished.
  void Reset() { remaining_ = 0; }

 private:
  void Begin(char32_t bits, int length) {
    codePoint_ = bits;
    length_ = length;
    remaining_ = length - 1;
  }

  char32_t codePoint_ = 0;
  int remaining_ = 0;  // continuation bytes still awaited
  int length_ = 0;     // bytes of the character begun
};
