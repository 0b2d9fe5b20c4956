/*
 * Converts text byte by byte, leaving the glyph lookup and the UTF-8 encoding to the common code.
 */
#include "tools/demo_bbs/cp437_utf8.h"

#include "common/cp437.h"

namespace bbs {

char32_t Cp437Glyph(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : ::Cp437Glyph(byte);
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound: a high byte takes two or three.
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      out += byte;
    } else {
      ::AppendUtf8(out, Cp437Glyph(code));
    }
  }
  return out;
}

}  // namespace bbs
