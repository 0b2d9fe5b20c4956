// SPDX-License-Identifier: MIT
// The wall's eight entries as a reader of the wall sees them: position (1 is
// the newest), name, verb, action and text, in UTF-8; and the JSON form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

inline constexpr int kWallEntries = 8;

struct WallItem {
  int position = 0;  // 1 is the newest entry, 8 the oldest
  Text heading;      // the two records, 80 bytes each, as they are
  Text line;
  bool empty = false;  // both records blank (or never written)
  std::string name;    // UTF-8, from here on
  std::string verb;    // "says", "winks", ...; empty when the heading has none
  char action = 0;     // '1' to '9'; 0 when the heading has no verb
  std::string text;    // the text without its colour codes, trailing blanks removed
};

// The eight entries of the sixteen records `wall`, oldest first.
std::vector<WallItem> WallItems(std::string_view wall);

// CP437 bytes as UTF-8, every byte as the glyph a PC shows (a zero byte as a
// blank), trailing blanks removed.
std::string GlyphText(std::string_view bytes);
// `bytes` without their colour codes, as the door leaves them out: each
// back-quote with the byte after it, and a dangling last back-quote.
Text WithoutColourCodes(std::string_view bytes);

// The entries as a JSON array, newest first, with a line end at the end.
std::string WallJson(const std::vector<WallItem>& items);
// `text` (UTF-8) as a JSON string, quotes included.
std::string JsonString(std::string_view text);
