// SPDX-License-Identifier: MIT
#include "link/link_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "common/link_journal.h"
#include "common/text.h"

namespace {

// Turns the lines of the link's configuration file into a checked LinkConfig, or into one line
// that says what is wrong and where. ParseLinkConfig splits each line into key and value, finds
// the key in a table and lets TakeValue check and store the value; the first fault ends the
// reading. Required keys are looked for after the last line, so the keys may come in any order.
// The address functions work on their own and can be called without a configuration.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes decimal digits only, with nothing before or after them: "00007" gives 7, while "+5", "5 "
// and "65536" are refused. Five characters are enough for 65535. On failure `number` keeps its
// value.
bool ParseNumber(std::string_view text, std::uint16_t& number) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return false;
  number = static_cast<std::uint16_t>(value);
  return true;
}

// True when every byte may stand on the wall.
bool Printable(std::string_view text) {
  return PrintableBytes(text).size() == text.size();
}

// ParseLinkConfig has turned tabs into blanks before a value gets here, so looking for a blank
// finds either.
bool OneWord(std::string_view text) {
  return !text.empty() && Printable(text) && text.find(' ') == std::string_view::npos;
}

// FILEMODE: octal permissions that keep the owner's read and write and give
// no one the right to run the file.
bool ParseFileMode(std::string_view text, unsigned& mode) {
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // The first test wants both owner bits, the second refuses any bit outside read and write. 640
  // passes; 440 lacks the owner's write, 750 has run bits, and 1640 has a bit above the
  // permissions.
  if ((value & 0600) != 0600 || (value & ~0666u) != 0) return false;
  mode = value;
  return true;
}

enum class Key { kAddress, kUplink, kPassword, kArea, kOrigin, kTag, kPackets, kJam, kFileMode };
struct KeyInfo {
  Key key;
  std::string_view name;
  bool required;
};
// ParseLinkConfig compares these names with the upper-cased word of a line, so they must be in
// upper case. Its `seen` flags go by position in this table, and the size of the array has to grow
// with a new key.
constexpr std::array<KeyInfo, 9> kKeys = {{
    {Key::kAddress, "ADDRESS", true},
    {Key::kUplink, "UPLINK", true},
    {Key::kPassword, "PASSWORD", false},
    {Key::kArea, "AREA", true},
    {Key::kOrigin, "ORIGIN", true},
    {Key::kTag, "TAG", true},
    {Key::kPackets, "PACKETS", true},
    {Key::kJam, "JAM", true},
    {Key::kFileMode, "FILEMODE", false},
}};

// What is wrong with `value` for `key`, or empty when it is good; stores it.
std::string_view TakeValue(Key key, const Text& value, LinkConfig& config) {
  // Each case stores only after its checks, so a refused value leaves `config` as it was. The
  // faults are literals, which lets a view of them outlive the call.
  switch (key) {
    case Key::kAddress:
    case Key::kUplink: {
      const auto address = ParseAddress(value);
      if (!address) return "is not an address zone:net/node[.point]";
      (key == Key::kAddress ? config.address : config.uplink) = *address;
      return {};
    }
    case Key::kPassword:
      // The 8 in the message is written by hand beside kPasswordLength, as is the 12 beside
      // kTagLength below; each pair has to change together.
      if (value.size() > kPasswordLength) return "is longer than 8 characters";
      // An empty value fails here too, so a link without a password leaves the line out.
      if (!OneWord(value)) return "must be one word of printable characters";
      config.password = value;
      return {};
    case Key::kArea:
      if (!OneWord(value) || value.size() > 60) return "must be one word of up to 60 characters";
      config.area = value;
      return {};
    case Key::kOrigin:
      // The origin line " * Origin: <text> (<address>)" stays within 79 bytes.
      if (value.empty() || !Printable(value) || value.size() > 50) {
        return "must be printable text of up to 50 characters";
      }
      config.origin = value;
      return {};
    case Key::kTag:
      if (!OneWord(value) || value.size() > kTagLength) {
        return "must be one word of up to 12 characters";
      }
      config.tag = value;
      return {};
    case Key::kPackets:
    case Key::kJam:
      if (value.empty() || !Printable(value)) return "must name a path";
      (key == Key::kPackets ? config.packets : config.jam) = value;
      return {};
    case Key::kFileMode:
      if (!ParseFileMode(value, config.fileMode)) {
        return "must be octal permissions with the owner's read and write, such as 640 or 660";
      }
      return {};
  }
  return "is not understood";
}

}  // namespace

// Reads "1:2/3.4@net" as zone 1, net 2, node 3, point 4. Without a dot the point keeps the initial
// value FtnAddress gives it.
std::optional<FtnAddress> ParseAddress(std::string_view text) {
  FtnAddress address;
  // A domain after the address is checked and left out.
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > 32 ||
        !std::all_of(domain.begin(), domain.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
                 c == '_';
        })) {
      return std::nullopt;
    }
    text = text.substr(0, at);
  }
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  // The order matters for more than form: with the slash after the colon, the length of the net
  // cut out below cannot wrap below zero.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  // Searched from the slash on, so a dot further left stays in the zone or net, where ParseNumber
  // refuses it.
  const std::size_t dot = text.find('.', slash);
  const std::string_view node =
      text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
  // A dot with nothing after it is refused, as ParseNumber takes no empty text. Zone 0 is refused
  // as well, while net, node and point may be 0.
  if (!ParseNumber(text.substr(0, colon), address.zone) ||
      !ParseNumber(text.substr(colon + 1, slash - colon - 1), address.net) ||
      !ParseNumber(node, address.node) ||
      (dot != std::string_view::npos && !ParseNumber(text.substr(dot + 1), address.point)) ||
      address.zone == 0) {
    return std::nullopt;
  }
  return address;
}

// Point 0 is left out, so "1:2/3.0" read and written again becomes "1:2/3".
Text FormatAddress(const FtnAddress& a) {
  Text text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

Text NetNode(const FtnAddress& a) { return std::to_string(a.net) + "/" + std::to_string(a.node); }

LinkConfigReading ParseLinkConfig(const std::vector<std::string>& lines) {
  LinkConfig config;
  std::array<bool, kKeys.size()> seen{};
  const Text file(kLinkConfigName);
  // A semicolon starts a comment wherever it stands, so no value can contain one.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Text where = file + " line " + std::to_string(n + 1) + ": ";
    // A tab lines up a value as well as blanks do; the byte order mark an
    // editor may put in front of the file is no part of the first key.
    Text line = lines[n].substr(0, lines[n].find(';'));
    if (n == 0 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    std::replace(line.begin(), line.end(), '\t', ' ');
    const Text trimmed = TrimBlanks(line);
    if (trimmed.empty()) continue;
    const std::size_t blank = trimmed.find(' ');
    const Text name = UpperCase(trimmed.substr(0, blank));
    // Only the first blank parts key from value; blanks inside the value stay, as an origin text
    // needs.
    const Text value = blank == Text::npos ? Text() : TrimBlanks(trimmed.substr(blank));
    std::size_t k = 0;
    while (k < kKeys.size() && kKeys[k].name != name) ++k;
    // Must come before the general case, which would show the joined word: in "passwordabc" the
    // whole of it is the name.
    if (k == kKeys.size() && name.starts_with("PASSWORD")) {
      // Nothing of such a line is shown: the password may follow the key's
      // word without a blank.
      return {std::nullopt, where + "a PASSWORD line must be PASSWORD, a blank and the password "
                                    "(the line is not shown)"};
    }
    if (k == kKeys.size()) {
      // Only the word of the key is shown: after an "=" or ":" in the place
      // of the blank comes a value, which may be the password.
      std::size_t end = 0;
      // For "TAG=abc" this stops after "TAG", so only that is shown, with the hint. "COLOUR red"
      // runs to the end of the name and gets no hint.
      while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) != 0 ||
                                   name[end] == '_')) {
        ++end;
      }
      const Text hint =
          end == 0 || end == name.size() ? "" : " (a blank parts a key from its value)";
      return {std::nullopt,
              where + "unknown key" + (end > 0 ? " " + name.substr(0, end) : Text()) + hint};
    }
    if (seen[k]) return {std::nullopt, where + name + " is given twice"};
    seen[k] = true;
    // The line reported holds the key and a fixed reason but not the value, which keeps a refused
    // password out of it.
    if (const std::string_view fault = TakeValue(kKeys[k].key, value, config); !fault.empty()) {
      return {std::nullopt, where + name + " " + Text(fault)};
    }
  }
  // Reports the first missing key in table order, one per run.
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (kKeys[k].required && !seen[k]) {
      return {std::nullopt, file + ": " + Text(kKeys[k].name) + " is missing"};
    }
  }
  return {config, {}};
}

// `directory` is put before the name as it stands, so it has to bring its own separator. Faults
// inside the file name it without the directory.
LinkConfigReading ReadLinkConfig(platform::FileSystem& files, const Text& directory) {
  const auto read = files.ReadTextLines(directory + Text(kLinkConfigName));
  if (!read.ok()) {
    return {std::nullopt, directory + Text(kLinkConfigName) + ": " +
                              Text(platform::Describe(read.error))};
  }
  return ParseLinkConfig(read.value);
}
