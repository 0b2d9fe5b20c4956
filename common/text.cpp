// SPDX-License-Identifier: MIT
// The byte edits on code page 437 texts that both programs make.
#include "common/text.h"

#include <algorithm>

Text TrimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  // Empty or all blanks; without this return, npos + 1 would wrap to 0.
  if (last == std::string_view::npos) return {};
  return Text(text.substr(0, last + 1));
}

Text TrimLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return Text(text.substr(first));
}

Text TrimBlanks(std::string_view text) {
  return TrimTrailingBlanks(TrimLeadingBlanks(text));
}

Text UpperCase(std::string_view text) {
  Text upper(text);
  for (char& byte : upper) {
    // Plain byte ranges, not toupper, so no locale can change the code page 437 letters from 80h
    // on.
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return upper;
}

Text FitText(std::string_view text, int width) {
  // A negative width counts as 0; cast directly, it would become a huge length.
  const std::size_t length = static_cast<std::size_t>(std::max(width, 0));
  Text fitted(text.substr(0, length));
  fitted.resize(length, ' ');
  return fitted;
}

Text PrintableBytes(std::string_view text) {
  constexpr char kDelete = '\x7f';
  Text printable;
  for (char c : text) {
    // Where char is signed, bytes from 80h on are negative; without the cast they would fall below
    // 20h and be dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && c != kDelete) printable.push_back(c);
  }
  return printable;
}

Text MaskControls(std::string_view text) {
  Text masked(text);
  for (char& byte : masked) {
    // One byte replaces one byte, so the text keeps its length, unlike in PrintableBytes.
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  }
  return masked;
}
