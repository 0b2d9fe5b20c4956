// SPDX-License-Identifier: MIT
#include "link/remote_entry.h"

#include "link/charset.h"
#include "link/link_config.h"
#include "link/packet.h"

namespace {

// A kludge's value from the text itself, where a tosser left it there.
Text KludgeInText(std::string_view text, std::string_view name) {
  const std::string kludge = "\x01" + std::string(name);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, kludge.size()) == kludge) return TrimBlanks(line.substr(kludge.size()));
    at = end + 1;
  }
  return {};
}

// The entry's line of a message with our kludge: the first line that is not
// a kludge, as it is. Our messages always carry one before the tear line, so
// a first line that is a tear line with nothing but the origin line after it
// means the message has no entry (an entry may itself start with "---").
Text EntryLine(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == '\x01') {
    const std::size_t end = text.find('\r', at);
    if (end == std::string_view::npos) return {};
    at = end + 1;
  }
  const std::size_t end = text.find('\r', at);
  const std::string_view line = text.substr(at, end - at);
  const std::string_view rest = end == std::string_view::npos ? "" : text.substr(end + 1);
  if (line.substr(0, 3) == "---" &&
      (TrimBlanks(rest).empty() || rest.substr(0, 10) == " * Origin:")) {
    return {};
  }
  return Text(line);
}

}  // namespace

Text FirstTextLine(std::string_view text) {
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const bool areaLine = first && line.substr(0, 5) == "AREA:";
    first = false;
    if (line.substr(0, 3) == "---" || line.substr(0, 10) == " * Origin:") break;
    if (areaLine || line.substr(0, 1) == "\x01" || line.substr(0, 8) == "SEEN-BY:") continue;
    if (TrimBlanks(PrintableBytes(line)).empty()) continue;
    return Text(line);
  }
  return {};
}

std::optional<FtnAddress> OriginOf(const JamMessage& message) {
  if (auto address = ParseAddress(TrimBlanks(message.origin))) return address;
  const Text msgid = TrimBlanks(message.msgid);
  if (auto address = ParseAddress(msgid.substr(0, msgid.find(' ')))) return address;
  // The origin line, near the end of the text.
  const std::string_view text = message.tail.empty() ? message.text : message.tail;
  const std::string_view mark = " * Origin:";
  std::size_t at = text.rfind(mark);
  while (at != std::string_view::npos && at != 0 && text[at - 1] != '\r' && text[at - 1] != '\n') {
    at = text.rfind(mark, at - 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(at);
  line = line.substr(0, line.find_first_of("\r\n"));
  const std::size_t open = line.rfind('(');
  const std::size_t close = open == std::string_view::npos ? open : line.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  return ParseAddress(TrimBlanks(line.substr(open + 1, close - open - 1)));
}

std::optional<WallEntry> RemoteWallEntry(const JamMessage& message, platform::Charsets& charsets) {
  const Text kludge =
      message.natter.empty() ? KludgeInText(message.text, kNatterKludge) : message.natter;
  const Text charset =
      message.charset.empty() ? KludgeInText(message.text, "CHRS:") : message.charset;
  char action = '1';
  Text where;
  if (!kludge.empty()) {
    if (kludge[0] >= '1' && kludge[0] <= '9' && (kludge.size() == 1 || kludge[1] == ' ')) {
      action = kludge[0];
    }
    const std::size_t blank = kludge.find(' ');
    if (blank != Text::npos) where = PrintableBytes(TrimBlanks(kludge.substr(blank)));
    where = where.substr(0, kTagLength);
  }
  if (where.empty()) {
    const auto origin = OriginOf(message);
    where = origin ? NetNode(*origin) : PrintableBytes(message.origin).substr(0, kTagLength);
  }
  const Text line = kludge.empty() ? FirstTextLine(message.text) : EntryLine(message.text);
  const Text text =
      PrintableBytes(TextInCp437(charsets, charset, line)).substr(0, kRemoteTextLength);
  if (TrimBlanks(text).empty()) return std::nullopt;
  Text name =
      PrintableBytes(TextInCp437(charsets, charset, message.from)).substr(0, kRemoteNameLength);
  if (TrimBlanks(name).empty()) name = "Someone";
  return WallEntry{"`%" + name + "@" + where + " " + Text(VerbOfAction(Text(1, action))), text};
}
