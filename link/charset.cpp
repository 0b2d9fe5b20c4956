// SPDX-License-Identifier: MIT
#include "link/charset.h"

#include <array>

#include "platform/cp437.h"

namespace {

// The first word of a kludge is looked up in one table, and the host name found there decides
// whether bytes are decoded and rewritten or returned unchanged.
struct Charset {
  std::string_view kludge;  // the CHRS identifier
  std::string_view host;    // the host's name; empty for CP437
};
// Lookup compares with an upper-cased word, so a kludge name entered here in lower case would
// never match.
constexpr std::array<Charset, 9> kCharsets = {{
    {"CP437", ""},
    {"IBMPC", ""},
    {"CP850", "CP850"},
    {"CP866", "CP866"},
    {"CP1252", "CP1252"},
    {"LATIN-1", "ISO-8859-1"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"UTF-8", "UTF-8"},
    {"UTF8", "UTF-8"},
}};

}  // namespace

Text CharsetOfKludge(std::string_view kludge) {
  // Without a blank, find gives npos and substr keeps the whole name.
  const Text name = UpperCase(TrimBlanks(kludge).substr(0, TrimBlanks(kludge).find(' ')));
  for (const Charset& charset : kCharsets) {
    if (charset.kludge == name) return Text(charset.host);
  }
  return {};
}

Text TextInCp437(platform::Charsets& charsets, std::string_view kludge, std::string_view bytes) {
  const Text set = CharsetOfKludge(kludge);
  if (set.empty()) return Text(bytes);
  const auto decoded = charsets.Decode(set, bytes);
  if (!decoded) return Text(bytes);
  Text text;
  for (const char32_t code : *decoded) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (const auto byte = Cp437FromUnicode(code); byte && *byte >= 0x80) {
      text += static_cast<char>(*byte);
    } else {
      // Also reached when the byte found is below 80h, so no character from 80h up turns into a
      // control byte or ASCII.
      text += '?';
    }
  }
  return text;
}
