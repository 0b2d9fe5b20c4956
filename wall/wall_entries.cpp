// SPDX-License-Identifier: MIT
#include "wall/wall_entries.h"

#include <cstdio>

#include "common/main_config.h"
#include "common/wall_file.h"
#include "door/terminal/colour_output.h"
#include "platform/cp437.h"

namespace {

bool Blank(std::string_view record) {
  return record.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// Name, verb and action of a heading the door wrote: the code for bright
// white, the name, a blank and a verb of the action table.
void ReadHeading(WallItem& item) {
  const Text heading = TrimTrailingBlanks(item.heading);
  const char action = ActionOfHeading(heading);
  if (action != 0 && heading.compare(0, 2, "`%") == 0) {
    const std::string_view verb = VerbOfAction(Text(1, action));
    const std::size_t nameEnd = heading.size() - verb.size() - 1;
    if (nameEnd >= 2) {
      item.action = action;
      item.name = GlyphText(heading.substr(2, nameEnd - 2));
      item.verb = GlyphText(verb.substr(2));  // without its colour code
      return;
    }
  }
  // Any other heading (cut short, or written by hand) is all name.
  item.name = GlyphText(WithoutColourCodes(heading));
}

}  // namespace

std::vector<WallItem> WallItems(std::string_view wall) {
  Text records(wall.substr(0, kWallRecords * kRecordSize));
  records.resize(kWallRecords * kRecordSize, '\0');
  std::vector<WallItem> items;
  for (int k = 0; k < kWallEntries; ++k) {
    WallItem item;
    item.position = kWallEntries - k;
    item.heading = records.substr(static_cast<std::size_t>(2 * k) * kRecordSize, kRecordSize);
    item.line = records.substr(static_cast<std::size_t>(2 * k + 1) * kRecordSize, kRecordSize);
    item.empty = Blank(item.heading) && Blank(item.line);
    if (!item.empty) {
      ReadHeading(item);
      // The text code the door puts in front is no part of the text; the door
      // shows 78 bytes of a record.
      std::string_view text = std::string_view(item.line).substr(0, kWallShownBytes);
      if (text.substr(0, 2) == "`0") text.remove_prefix(2);
      item.text = GlyphText(WithoutColourCodes(text));
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string GlyphText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(text, Cp437Glyph(static_cast<std::uint8_t>(c)));
  return TrimTrailingBlanks(text);
}

Text WithoutColourCodes(std::string_view bytes) {
  return ReplaceColourCodes(bytes, [](int) { return std::string_view(); });
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string WallJson(const std::vector<WallItem>& items) {
  std::string json = "[";
  // Newest first.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (item != items.rbegin()) json += ",";
    json += "\n  {\"position\": " + std::to_string(item->position) +
            ", \"name\": " + JsonString(item->name) + ", \"verb\": " + JsonString(item->verb) +
            ", \"text\": " + JsonString(item->text) +
            ", \"action\": " + (item->action ? std::string(1, item->action) : std::string("null")) +
            ", \"heading\": " + JsonString(GlyphText(item->heading)) +
            ", \"line\": " + JsonString(GlyphText(item->line)) + "}";
  }
  return json + "\n]\n";
}
