// SPDX-License-Identifier: MIT
// Code page 437 as the two sides of a visit show it: the caller's terminal
// and the sysop's screen both draw CP437, the test tools speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// Which bytes count as glyphs. A caller's terminal keeps 00h-1Fh and 7Fh as
// control codes; the sysop's PC screen draws every byte as a glyph.
enum class Controls { Kept, AsGlyphs };

// `bytes` in CP437 turned into UTF-8. With Controls::Kept only 80h-FFh change.
std::string Cp437ToUtf8(std::string_view bytes, Controls controls);

// The Unicode code point that the CP437 byte shows (00h shows as a blank).
char32_t Cp437Glyph(unsigned char byte);

// One code point written as UTF-8.
std::string Utf8(char32_t codePoint);

}  // namespace e2e
