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

namespace {

// The length of a UTF-8 character of several bytes that begins with `lead`;
// 0 for a byte that begins none.
std::size_t LeadLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the valid UTF-8 character of several bytes that starts at
// `at`, as Unicode defines the well-formed sequences (no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 when none starts there. With
// `partial`, a valid first part cut off by the end of `bytes` counts too, as
// the number of its bytes there.
std::size_t Utf8CharacterAt(std::string_view bytes, std::size_t at, bool partial = false) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  const std::size_t length = LeadLength(lead);
  if (length == 0) return 0;
  // The range of the byte after the lead.
  const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return partial ? i : 0;
    const std::uint8_t next = byte(at + i);
    if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
  }
  return length;
}

char32_t CodePointOf(std::string_view character) {
  const auto lead = static_cast<std::uint8_t>(character.front());
  char32_t code = lead & (character.size() == 2 ? 0x1F : character.size() == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < character.size(); ++i) {
    code = (code << 6) | (static_cast<std::uint8_t>(character[i]) & 0x3F);
  }
  return code;
}

}  // namespace

std::string TypedUnitAsCp437(std::string_view unit) {
  // Only a unit made wholly of ASCII and whole UTF-8 characters, one of them
  // at least, is the UTF-8 of a caller.
  bool multibyte = false;
  for (std::size_t i = 0; i < unit.size();) {
    if (static_cast<std::uint8_t>(unit[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8CharacterAt(unit, i);
    if (length == 0) return std::string(unit);
    multibyte = true;
    i += length;
  }
  if (!multibyte) return std::string(unit);
  std::string cp437;
  for (std::size_t i = 0; i < unit.size();) {
    const std::size_t length =
        static_cast<std::uint8_t>(unit[i]) < 0x80 ? 1 : Utf8CharacterAt(unit, i);
    if (length == 1) {
      cp437 += unit[i];
    } else {
      const std::optional<std::uint8_t> byte =
          Cp437FromUnicode(CodePointOf(unit.substr(i, length)));
      cp437 += byte ? static_cast<char>(*byte) : '?';
    }
    i += length;
  }
  return cp437;
}

std::size_t Utf8CharacterBegunAtEnd(std::string_view unit) {
  // A character is at most four bytes: its first part is among the last three.
  for (std::size_t back = 1; back <= 3 && back <= unit.size(); ++back) {
    const std::size_t at = unit.size() - back;
    const auto lead = static_cast<std::uint8_t>(unit[at]);
    if (lead < 0xC0) continue;
    const bool cutShort = back < LeadLength(lead);
    return cutShort && Utf8CharacterAt(unit, at, /*partial=*/true) == back ? back : 0;
  }
  return 0;
}
