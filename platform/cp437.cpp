// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <array>

namespace {

// 01h-1Fh: the PC's pictures for the control bytes.
constexpr std::array<char32_t, 31> kControlGlyphs = {
    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂',
    U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬',
    U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// 80h-FFh: letters with accents, currency, box drawing, blocks, Greek, maths.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0'};

constexpr std::array<char32_t, 256> BuildTable() {
  std::array<char32_t, 256> table{};
  table[0] = U' ';
  for (std::size_t i = 1; i < 0x20; ++i) table[i] = kControlGlyphs[i - 1];
  for (std::size_t i = 0x20; i < 0x7F; ++i) table[i] = static_cast<char32_t>(i);
  table[0x7F] = U'⌂';
  for (std::size_t i = 0x80; i < 0x100; ++i) table[i] = kHighGlyphs[i - 0x80];
  return table;
}

constexpr std::array<char32_t, 256> kGlyphs = BuildTable();
// Every row of the tables above is complete.
static_assert(kGlyphs[0x1F] == U'▼' && kGlyphs[0xFE] == U'■' && kGlyphs[0xFF] == 0xA0);

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  // A typed character is rare enough that a search of the table costs nothing;
  // 00h is left out so that a blank is always 20h.
  for (std::size_t i = 1; i < kGlyphs.size(); ++i) {
    if (kGlyphs[i] == codePoint) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

char* PutUtf8(char* at, char32_t codePoint) {
  const auto put = [&at](char32_t bits) { *at++ = static_cast<char>(bits); };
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
  return at;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  char bytes[kLongestUtf8];
  out.append(bytes, PutUtf8(bytes, codePoint));
}

std::string Cp437ToCallerUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x80) {
      out += byte;
    } else {
      AppendUtf8(out, Cp437Glyph(code));
    }
  }
  return out;
}

void Utf8ToCp437::Feed(std::uint8_t byte, std::string& out) {
  if (remaining_ > 0 && (byte & 0xC0) == 0x80) {
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--remaining_ > 0) return;
    // Overlong forms and surrogates are no characters.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = codePoint_ >= kLeast[length_] && codePoint_ <= 0x10FFFF &&
                       (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
    if (!valid) return;
    if (const std::optional<std::uint8_t> cp437 = Cp437FromUnicode(codePoint_)) {
      out += static_cast<char>(*cp437);
    }
    return;
  }
  // A new character: what was begun and not finished is dropped.
  remaining_ = 0;
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    Begin(byte & 0x1F, 2);
  } else if ((byte & 0xF0) == 0xE0) {
    Begin(byte & 0x0F, 3);
  } else if ((byte & 0xF8) == 0xF0) {
    Begin(byte & 0x07, 4);
  }
}
