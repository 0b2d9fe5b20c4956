#include "tests/e2e/cp437_utf8.h"

#include <array>

namespace e2e {

namespace {

// The PC's glyphs for every byte, 00h shown as a blank.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    /* 00h */ U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
    /* 08h */ U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    /* 10h */ U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
    /* 18h */ U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    /* 20h */ U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
    /* 28h */ U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    /* 30h */ U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    /* 38h */ U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    /* 40h */ U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    /* 48h */ U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    /* 50h */ U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    /* 58h */ U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    /* 60h */ U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    /* 68h */ U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    /* 70h */ U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    /* 78h */ U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    /* 80h */ U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
    /* 88h */ U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    /* 90h */ U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
    /* 98h */ U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    /* A0h */ U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
    /* A8h */ U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    /* B0h */ U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
    /* B8h */ U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    /* C0h */ U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
    /* C8h */ U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    /* D0h */ U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
    /* D8h */ U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    /* E0h */ U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    /* E8h */ U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    /* F0h */ U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    /* F8h */ U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

}  // namespace

char32_t Cp437Glyph(unsigned char byte) {
  return kGlyphs[byte];
}

std::string Utf8(char32_t codePoint) {
  std::string out;
  const auto put = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view bytes, Controls controls) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    if (byte < 0x80 && (controls == Controls::Kept || !control)) {
      out += c;
    } else {
      out += Utf8(Cp437Glyph(byte));
    }
  }
  return out;
}

}  // namespace e2e
