// SPDX-License-Identifier: MIT
#include "link/link_state.h"

#include "common/link_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

bool ParseHex(std::string_view text, std::uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseLine(std::string_view line, LinkState& state) {
  const std::size_t blank = line.find(' ');
  const std::string_view key = line.substr(0, blank);
  const std::string_view value = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  if (key == "SERIAL") return ParseHex(value, state.serial);
  if (key == "EXPORTED") {
    state.lastExported = value;
    return true;
  }
  if (key == "IMPORTED") {
    state.lastImported = value;
    return true;
  }
  if (key == "NUMBER") {
    const std::size_t space = value.find(' ');
    state.lastNumberId = space == std::string_view::npos ? "" : Text(value.substr(space + 1));
    return ParseHex(value.substr(0, space), state.lastNumber);
  }
  if (key == "PENDING") {
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return false;
    std::uint32_t parts[4] = {};
    const std::string_view from = value.substr(0, space);
    const std::string_view to = value.substr(space + 1);
    if (from.size() != 16 || to.size() != 16) return false;
    if (!ParseHex(from.substr(0, 8), parts[0]) || !ParseHex(from.substr(8), parts[1]) ||
        !ParseHex(to.substr(0, 8), parts[2]) || !ParseHex(to.substr(8), parts[3])) {
      return false;
    }
    state.pendingFrom = std::uint64_t{parts[0]} << 32 | parts[1];
    state.pendingTo = std::uint64_t{parts[2]} << 32 | parts[3];
    return true;
  }
  if (key == "ENTRY") {
    const auto entries = ParseJournal(Text(value) + "\r\n");
    if (entries.size() != 1) return false;
    state.pending.push_back({entries[0].name, entries[0].text});
    return true;
  }
  if (key == "SEEN" && !value.empty()) {
    state.seen.emplace_back(value);
    return true;
  }
  return false;
}

Text Hex(std::uint32_t value) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  return hex;
}

}  // namespace

bool LinkState::Seen(std::string_view msgid) const {
  return std::find(seen.begin(), seen.end(), msgid) != seen.end();
}

void LinkState::AddSeen(const Text& msgid) {
  if (msgid.empty() || Seen(msgid)) return;
  seen.push_back(msgid);
  while (seen.size() > kSeenKept) seen.pop_front();
}

LinkStateReading ReadLinkState(platform::FileSystem& files, const std::string& path) {
  const auto read = files.ReadTextLines(path);
  if (read.error == platform::FileError::kFileNotFound) return {LinkState{}, {}};
  if (!read.ok()) return {std::nullopt, path + ": " + Text(platform::Describe(read.error))};
  LinkState state;
  for (std::size_t n = 0; n < read.value.size(); ++n) {
    if (!ParseLine(read.value[n], state)) {
      return {std::nullopt, path + " line " + std::to_string(n + 1) +
                                " is damaged (remove the file to start the link afresh)"};
    }
  }
  return {state, {}};
}

platform::FileError WriteLinkState(platform::FileSystem& files, const std::string& path,
                                   const LinkState& state) {
  Text text = "SERIAL " + Hex(state.serial) + "\r\n";
  if (!state.lastExported.empty()) text += "EXPORTED " + state.lastExported + "\r\n";
  if (!state.lastImported.empty()) text += "IMPORTED " + state.lastImported + "\r\n";
  text += "NUMBER " + Hex(state.lastNumber) +
          (state.lastNumberId.empty() ? "" : " " + state.lastNumberId) + "\r\n";
  for (const Text& msgid : state.seen) text += "SEEN " + msgid + "\r\n";
  if (!state.pending.empty()) {
    text += "PENDING " + Hex(static_cast<std::uint32_t>(state.pendingFrom >> 32)) +
            Hex(static_cast<std::uint32_t>(state.pendingFrom)) + " " +
            Hex(static_cast<std::uint32_t>(state.pendingTo >> 32)) +
            Hex(static_cast<std::uint32_t>(state.pendingTo)) + "\r\n";
    for (const WallEntry& entry : state.pending) {
      Text line = JournalLine({'1', entry.heading, entry.text});
      line.resize(line.size() - 2);  // its line end
      text += "ENTRY " + line + "\r\n";
    }
  }
  return files.ReplaceFile(path, text);
}

std::uint32_t ReserveSerials(LinkState& state, std::int64_t unixSeconds, std::uint32_t count) {
  const auto now = static_cast<std::uint32_t>(unixSeconds & 0xFFFFFFFF);
  const std::uint32_t first = std::max(state.serial + 1, now);
  state.serial = first + count - 1;
  return first;
}
