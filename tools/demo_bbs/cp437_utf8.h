// The door's output for callers whose terminals want UTF-8 rather than CP437.
#pragma once

#include <string>
#include <string_view>

namespace bbs {

// The Unicode character that CP437 byte 80h-FFh shows on a PC screen.
char32_t Cp437Glyph(unsigned char byte);

// Turns bytes 80h-FFh into their glyphs in UTF-8. Bytes below 80h stay as
// they are: the door's control bytes (ESC, CR, LF, BS) must still act as
// controls on the caller's terminal.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace bbs
