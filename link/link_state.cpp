// SPDX-License-Identifier: MIT
#include "link/link_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// How many bytes of damaged lines a lenient reading keeps.
constexpr std::size_t kUnreadKept = 2048;
// How many digests one KNOWN line holds.
constexpr std::size_t kDigestsPerLine = 10;
// Serials run this far behind the clock.
constexpr std::uint32_t kSerialsBehindClock = 0x40000000;
// A last serial further ahead of the clock's than this is an older version's.
constexpr std::uint32_t kSerialsAheadAtMost = 0x20000000;

// Succeeds only if the whole text is a hex number that fits Number: "12 " and "0x12" stop early
// and fail, as does an empty text. Leading zeros are not required. After a failure value may have
// changed.
template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

Text Hex32(std::uint32_t value) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  return hex;
}

// Gives 16 digits for any value; LinkStateText relies on that width when it works out how many
// digests fit.
Text Hex64(std::uint64_t value) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return hex;
}

// Digests parted by blanks, at most `most`.
bool ParseDigests(std::string_view text, std::size_t most, std::vector<Digest>& digests) {
  // Clears first, so a repeated line replaces the earlier list. An empty text is an empty list,
  // and two blanks in a row fail because ParseHex refuses the empty piece between them.
  digests.clear();
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    Digest digest = 0;
    if (!ParseHex(text.substr(0, blank), digest) || digests.size() == most) return false;
    digests.push_back(digest);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  return true;
}

Text DigestLine(std::string_view key, const std::vector<Digest>& digests) {
  Text line(key);
  for (const Digest digest : digests) line += " " + Hex64(digest);
  return line + "\r\n";
}

// Splits the line at its first blank into key and value. False means an unknown key or a bad
// value, and state may be half changed by then, so the caller must be ready to throw it away.
bool ParseLine(std::string_view line, LinkState& state) {
  const std::size_t blank = line.find(' ');
  const std::string_view key = line.substr(0, blank);
  const std::string_view value = blank == std::string_view::npos ? "" : line.substr(blank + 1);
  std::vector<Digest> digests;
  if (key == "SERIAL") return ParseHex(value, state.serial);
  if (key == "EXPORTED") {
    state.lastExported = value;
    return true;
  }
  if (key == "IMPORTED") {
    state.lastImported = value;
    return true;
  }
  if (key == "LAST") {
    const std::size_t space = value.find(' ');
    return space != std::string_view::npos && ParseHex(value.substr(0, space), state.lastNumber) &&
           ParseHex(value.substr(space + 1), state.lastId);
  }
  if (key == "NUMBER") {
    // An older version's: the number and that message's MSGID.
    const std::size_t space = value.find(' ');
    // Without a MSGID the digest becomes 0, which stands for unknown.
    state.lastId = space == std::string_view::npos ? 0 : MsgidDigest(value.substr(space + 1));
    return ParseHex(value.substr(0, space), state.lastNumber);
  }
  if (key == "KNOWN") {
    // Several KNOWN lines add up, unlike WALL and PUT, where the last one counts. Their order in
    // the file is the order of age, oldest first.
    if (!ParseDigests(value, kDigestsPerLine, digests) || digests.empty()) return false;
    for (const Digest digest : digests) state.AddKnown(digest);
    return true;
  }
  if (key == "SEEN" && !value.empty()) {
    // An older version's: the MSGID of an entry it put on the wall.
    state.AddKnown(MsgidDigest(value));
    return true;
  }
  if (key == "WALL") return ParseDigests(value, kWallEntries, state.wallSeen);
  if (key == "PUT") return ParseDigests(value, kWallEntries, state.put);
  if (key == "INTENT") {
    // WallDigests gives kWallEntries digests for any wall, so a shorter list here is damage.
    return ParseDigests(value, kWallEntries, state.pendingFrom) &&
           state.pendingFrom.size() == kWallEntries;
  }
  if (key == "PENDING") {
    // An older version's import under way.
    const std::size_t space = value.find(' ');
    state.pendingWhole = space != std::string_view::npos &&
                         ParseHex(value.substr(0, space), state.pendingWholeFrom) &&
                         ParseHex(value.substr(space + 1), state.pendingWholeTo);
    return state.pendingWhole;
  }
  if (key == "ENTRY") {
    // The value is a journal line without its line end, which ParseJournal gets back here.
    // Anything but exactly one entry is damage, and so is one more than the wall can hold.
    const auto entries = ParseJournal(Text(value) + "\r\n");
    if (entries.size() != 1 || state.pending.size() == kWallEntries) return false;
    // A wall entry's records: what is longer is no entry of ours.
    if (entries[0].name.size() > kRecordSize || entries[0].text.size() > kRecordSize) return false;
    state.pending.push_back({entries[0].name, entries[0].text});
    return true;
  }
  return false;
}

// The file's lines, at most kStateBytesRead bytes of them.
platform::FileResult<std::vector<std::string>> ReadLines(platform::LinkHost& host,
                                                         const std::string& path) {
  // Opened for reading alone: a missing state is never made by reading it.
  auto opened = host.foreign.OpenForReading(path, false, 0);
  if (!opened.ok()) return {{}, opened.error};
  const auto size = opened.value->Size();
  if (!size.ok()) return {{}, size.error};
  // Checked before the read, so that an oversized file is refused without being loaded.
  if (size.value > kStateBytesRead) return {{}, platform::FileError::kFileError};
  const auto bytes = opened.value->Read(0, static_cast<std::size_t>(size.value));
  if (!bytes.ok()) return {{}, bytes.error};
  return {platform::SplitTextLines(bytes.value)};
}

}  // namespace

// The digests in the state file were made with this "M" in front; a change to it would make
// messages already looked at seem new.
Digest MsgidDigest(std::string_view msgid) { return WallFingerprint("M" + Text(msgid)); }

bool LinkState::Known(Digest id) const {
  return std::find(known.begin(), known.end(), id) != known.end();
}

// Does not look for duplicates: a digest added twice takes two places and pushes an older one out
// sooner.
void LinkState::AddKnown(Digest id) {
  known.push_back(id);
  while (known.size() > kKnownKept) known.pop_front();
}

void LinkState::AddPut(const std::vector<WallEntry>& entries) {
  for (const WallEntry& entry : entries) put.push_back(EntryDigest(entry));
  // Keeps the newest: 6 digests and 4 new ones make 10, and the first 2 go.
  if (put.size() > kWallEntries) put.erase(put.begin(), put.end() - kWallEntries);
}

LinkStateReading ReadLinkState(platform::LinkHost& host, const std::string& path, bool lenient) {
  const auto read = ReadLines(host, path);
  // Only a missing file may start afresh. Doing so after another error would forget the last
  // serial and the messages already looked at.
  if (read.error == platform::FileError::kFileNotFound) return {LinkState{}, {}};
  if (!read.ok()) return {std::nullopt, path + ": " + Text(platform::Describe(read.error))};
  LinkState state;
  std::size_t unreadBytes = 0;
  for (std::size_t n = 0; n < read.value.size(); ++n) {
    const std::string& line = read.value[n];
    if (line == "END") break;  // what a write in place left after it
    // Parsing into a copy keeps a line that fails halfway, such as LAST with a good number and a
    // bad digest, from leaving its first half in the state.
    LinkState tried = state;
    if (ParseLine(line, tried)) {
      state = std::move(tried);
    } else if (lenient) {
      // Kept for the sysop to see, as much as leaves the file within its bound.
      if (unreadBytes + line.size() <= kUnreadKept) state.unread.push_back(line);
      // Dropped lines count too, so after the first one that does not fit, nothing more is kept.
      unreadBytes += line.size();
    } else {
      return {std::nullopt, path + " line " + std::to_string(n + 1) +
                                " is damaged (remove the file to start the link afresh)"};
    }
  }
  return {state, {}};
}

// Head and tail are written in full, and the known messages share what is left of
// kStateBytesWritten. They are the part that can be shortened, at the cost of the oldest ones.
Text LinkStateText(const LinkState& state) {
  Text head = "SERIAL " + Hex32(state.serial) + "\r\n";
  if (!state.lastExported.empty()) head += "EXPORTED " + state.lastExported + "\r\n";
  if (!state.lastImported.empty()) head += "IMPORTED " + state.lastImported + "\r\n";
  head += "LAST " + Hex32(state.lastNumber) + " " + Hex64(state.lastId) + "\r\n";
  if (!state.wallSeen.empty()) head += DigestLine("WALL", state.wallSeen);
  if (!state.put.empty()) head += DigestLine("PUT", state.put);
  Text tail;
  // The wall before the import is written only along with entries, so a state with no pending
  // entries shows no import under way.
  if (!state.pending.empty()) {
    if (state.pendingFrom.size() == kWallEntries) {
      tail += DigestLine("INTENT", state.pendingFrom);
    } else if (state.pendingWhole) {
      tail += "PENDING " + Hex64(state.pendingWholeFrom) + " " + Hex64(state.pendingWholeTo) +
              "\r\n";
    }
    for (const WallEntry& entry : state.pending) {
      // The '1' only fills the action that a journal line has; ParseLine takes back just the name
      // and the text.
      Text line = JournalLine({'1', entry.heading, entry.text});
      line.resize(line.size() - 2);  // its line end
      tail += "ENTRY " + line + "\r\n";
    }
  }
  for (const Text& line : state.unread) tail += line + "\r\n";
  tail += "END\r\n";
  // The newest known messages, as many as the bound leaves room for.
  const std::size_t digestBytes = 17;
  // The min keeps this unsigned subtraction from wrapping when head and tail alone exceed the
  // bound; room is then 0.
  const std::size_t room = kStateBytesWritten - std::min(kStateBytesWritten, head.size() + tail.size());
  // Counts 25 bytes a digest: 17 for the blank and 16 digits, and 8 that cover the 7 bytes of
  // "KNOWN" and the line end even on a line with one digest. All 2000 fit while head and tail take
  // at most 11440 of the 61440 bytes.
  const std::size_t fit = std::min(state.known.size(), room / (digestBytes + 8));
  Text known;
  std::vector<Digest> line;
  // Starts fit digests before the end, which leaves out the oldest and keeps the order that
  // reading back relies on.
  for (auto it = state.known.end() - static_cast<std::ptrdiff_t>(fit); it != state.known.end(); ++it) {
    line.push_back(*it);
    if (line.size() == kDigestsPerLine) {
      known += DigestLine("KNOWN", line);
      line.clear();
    }
  }
  if (!line.empty()) known += DigestLine("KNOWN", line);
  return head + known + tail;
}

platform::FileError WriteLinkState(platform::FileSystem& files, const std::string& path,
                                   const LinkState& state) {
  return files.ReplaceFile(path, LinkStateText(state));
}

std::uint32_t ReserveSerials(LinkState& state, std::int64_t unixSeconds, std::uint32_t count) {
  const std::uint32_t clock =
      static_cast<std::uint32_t>(unixSeconds & 0xFFFFFFFF) - kSerialsBehindClock;
  // A serial behind the clock wraps to a huge number and fails the next test, just like one too
  // far ahead. A serial of clock + 5 gives 5 and runs on with clock + 6; clock - 1 gives
  // 0xFFFFFFFF and starts again at clock.
  const std::uint32_t ahead = state.serial - clock;  // modulo 2^32
  const bool runsOn = state.serial != 0 && ahead < kSerialsAheadAtMost;
  const std::uint32_t first = runsOn ? state.serial + 1 : clock;
  state.serial = first + count - 1;
  return first;
}

Digest EntryDigest(const WallEntry& entry) {
  // Padding both parts to records and putting "`0" before the text makes this comparable with what
  // WallDigests computes from the wall's own bytes.
  return WallFingerprint(AsRecord(entry.heading) + AsRecord("`0" + entry.text));
}

std::vector<Digest> WallDigests(std::string_view wall) {
  Text bytes(wall.substr(0, kWallRecords * kRecordSize));
  // A short or empty wall is filled up with zero bytes, so each step below has two full records
  // and the count of digests does not depend on the file's length.
  bytes.resize(kWallRecords * kRecordSize, '\0');
  std::vector<Digest> digests;
  for (std::size_t at = 0; at < bytes.size(); at += 2 * kRecordSize) {
    digests.push_back(WallFingerprint(std::string_view(bytes).substr(at, 2 * kRecordSize)));
  }
  return digests;
}
