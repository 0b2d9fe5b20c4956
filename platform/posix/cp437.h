// Code page 437 as a PC screen draws it, for the sysop's UTF-8 terminal: every
// byte is a glyph (the control bytes too), and typed characters map back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::posix {

// The Unicode code point of the glyph that `byte` shows (00h shows a blank).
char32_t Cp437Glyph(std::uint8_t byte);

// The CP437 byte whose glyph is `codePoint`; nothing when no byte shows it.
// A blank is 20h, never 00h.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint);

// Appends `codePoint` encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform::posix
