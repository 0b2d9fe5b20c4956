// SPDX-License-Identifier: MIT
#include "tests/e2e/cp437_utf8.h"

#include "platform/cp437.h"

namespace e2e {

// Turns CP437 into UTF-8 on top of the glyph lookup and encoder from platform/cp437.h.
char32_t Cp437Glyph(unsigned char byte) { return ::Cp437Glyph(byte); }

std::string Utf8(char32_t codePoint) {
  std::string out;
  ::AppendUtf8(out, codePoint);
  return out;
}

std::string Cp437ToUtf8(std::string_view bytes, Controls controls) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    // Under AsGlyphs a control byte such as 1Bh becomes its glyph; under Kept it passes unchanged.
    if (byte < 0x80 && (controls == Controls::Kept || !control)) {
      out += c;
    } else {
      out += Utf8(Cp437Glyph(byte));
    }
  }
  return out;
}

}  // namespace e2e
