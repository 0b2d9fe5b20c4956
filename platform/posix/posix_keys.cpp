// SPDX-License-Identifier: MIT
#include "platform/posix/posix_keys.h"

#include <optional>

#include "platform/cp437.h"

namespace platform::posix {

namespace {

std::string Ordinary(int byte) { return std::string(1, static_cast<char>(byte)); }

// The braces build a two-character string, zero byte included; a plain C literal would end at that
// zero. Callers must go by its size, never by strlen.
std::string Extended(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// Only Ctrl is looked at here; Shift and Alt change nothing in the result.
std::string CharacterKey(long codePoint, int modifiers) {
  if (modifiers & TERMKEY_KEYMOD_CTRL) {
    // Ctrl with @ A-Z [ \ ] ^ _ (either case) gives 00h-1Fh; 00h is no key.
    if (codePoint < 0x40 || codePoint > 0x7E) return {};
    // The low five bits drop the letter case: 'A' (41h) and 'a' (61h) both give 1, '[' (5Bh) gives
    // 27.
    const int control = static_cast<int>(codePoint & 0x1F);
    return control == 0 ? std::string{} : Ordinary(control);
  }
  // Checked while still signed, since a negative value would turn into a huge char32_t.
  if (codePoint < 0 || codePoint > 0x10FFFF) return {};
  const std::optional<std::uint8_t> byte = Cp437FromUnicode(static_cast<char32_t>(codePoint));
  return byte ? Ordinary(*byte) : std::string{};
}

// DEL here is the rubout character and acts as Backspace, while DELETE is the editing key with
// scan code 83.
std::string SymbolKey(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL: return Ordinary(8);  // a terminal sends BS or DEL for it
    case TERMKEY_SYM_TAB: return Ordinary(9);
    case TERMKEY_SYM_ENTER: return Ordinary(13);
    case TERMKEY_SYM_ESCAPE: return Ordinary(27);
    case TERMKEY_SYM_SPACE: return Ordinary(' ');
    case TERMKEY_SYM_HOME: return Extended(71);
    case TERMKEY_SYM_UP: return Extended(72);
    case TERMKEY_SYM_PAGEUP: return Extended(73);
    case TERMKEY_SYM_LEFT: return Extended(75);
    case TERMKEY_SYM_RIGHT: return Extended(77);
    case TERMKEY_SYM_END: return Extended(79);
    case TERMKEY_SYM_DOWN: return Extended(80);
    case TERMKEY_SYM_PAGEDOWN: return Extended(81);
    case TERMKEY_SYM_INSERT: return Extended(82);
    case TERMKEY_SYM_DELETE: return Extended(83);
    default: return {};
  }
}

std::string FunctionKey(int number) {
  // F1 gives 59 and F10 gives 68; F11 and F12 do not continue that run.
  if (number >= 1 && number <= 10) return Extended(58 + number);
  if (number == 11 || number == 12) return Extended(122 + number);  // 133, 134
  return {};
}

}  // namespace

// Modifiers go to character keys alone, so Shift-Tab comes out as a plain Tab.
std::string DosKey(const TermKeyKey& key) {
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: return CharacterKey(key.code.codepoint, key.modifiers);
    case TERMKEY_TYPE_KEYSYM: return SymbolKey(key.code.sym);
    case TERMKEY_TYPE_FUNCTION: return FunctionKey(key.code.number);
    default: return {};
  }
}

}  // namespace platform::posix
