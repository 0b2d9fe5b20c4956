// SPDX-License-Identifier: MIT
#include "platform/windows/windows_keys.h"

#include <windows.h>

#include <optional>

#include "platform/cp437.h"

namespace platform::windows {

namespace {

std::string Ordinary(int byte) {
  return std::string(1, static_cast<char>(byte));
}

std::string Extended(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

// The PC scan code of a key that types nothing, 0 for a key with none.
int ScanCode(unsigned virtualKey) {
  switch (virtualKey) {
    case VK_HOME:
      return 71;
    case VK_UP:
      return 72;
    case VK_PRIOR:
      return 73;
    case VK_LEFT:
      return 75;
    case VK_RIGHT:
      return 77;
    case VK_END:
      return 79;
    case VK_DOWN:
      return 80;
    case VK_NEXT:
      return 81;
    case VK_INSERT:
      return 82;
    case VK_DELETE:
      return 83;
    case VK_F11:
      return 133;
    case VK_F12:
      return 134;
    default:
      if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
        return 59 + static_cast<int>(virtualKey - VK_F1);
      return 0;
  }
}

std::string CharacterKey(char16_t character) {
  if (character == 0x7F) return Ordinary(8);  // a terminal's Backspace
  if (character < 0x20) return Ordinary(character);
  if (character >= 0xD800 && character <= 0xDFFF) return {};  // half of a pair: no PC key
  const std::optional<std::uint8_t> byte = Cp437FromUnicode(character);
  return byte ? Ordinary(*byte) : std::string{};
}

}  // namespace

std::string DosKey(const ConsoleKey& key) {
  if (const int scanCode = ScanCode(key.virtualKey); scanCode != 0) return Extended(scanCode);
  // Esc is 27 even in a record without its character, as Wine's console on a
  // terminal reports a lone Esc once its wait for a sequence is over.
  const char16_t character = key.virtualKey == VK_ESCAPE ? u'\x1b' : key.character;
  if (character == 0) return {};
  std::string dosKey = CharacterKey(character);
  // Alt-x comes as Esc x, as from a terminal; Ctrl with Alt is AltGr, which
  // only chooses the character.
  if (!dosKey.empty() && key.alt && !key.ctrl) dosKey.insert(dosKey.begin(), '\x1b');
  return dosKey;
}

}  // namespace platform::windows
