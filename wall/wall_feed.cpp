// SPDX-License-Identifier: MIT
#include "wall/wall_feed.h"

#include <charconv>
#include <cstdio>

#include "common/calendar.h"
#include "common/main_config.h"
#include "common/wall_file.h"
#include "wall/wall_page.h"

namespace {

// Gives the wall's entries lasting ids and times and writes them as an Atom feed. ParseWallState
// reads what an earlier run remembered, SeeWall matches those digests in order against the present
// items and gives new ones an id and a time, and FormatWallState lays the result out as records
// again. WallAtom pairs items and state by index alone, so it needs the state that SeeWall made
// from those very items. Both pass over empty items, which keeps the indexes in step.
constexpr std::string_view kStateHeader = "NATWALL 1 ";

std::string Hex(std::uint64_t value) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return hex;
}

// from_chars stops at the first character it cannot use, so the end is compared too: "12x" is
// refused, as are empty text, a leading blank and a value too large for the type.
template <typename Number>
bool ReadNumber(std::string_view text, Number& number, int base = 10) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number, base);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// One entry's record: digest, first-seen time, id, blank-separated.
std::optional<SeenEntry> ParseSeen(std::string_view record) {
  const std::size_t first = record.find(' ');
  // Without a first blank this search starts at npos and finds nothing, so one test covers either
  // blank missing. In "00000000000000ff 1700 urn:x" the blanks are at 16 and 21: digest 255, time
  // 1700, id "urn:x".
  const std::size_t second = record.find(' ', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  SeenEntry seen;
  if (!ReadNumber(record.substr(0, first), seen.digest, 16) ||
      !ReadNumber(record.substr(first + 1, second - first - 1), seen.firstSeen)) {
    return std::nullopt;
  }
  seen.id = std::string(record.substr(second + 1));
  if (seen.id.empty() || seen.id.find(' ') != std::string::npos) return std::nullopt;
  return seen;
}

// The id of a new entry: its digest and the second natterwall first saw it,
// and a count when entries alike were first seen in the same second.
std::string NewId(const WallState& state, std::uint64_t digest, std::int64_t now) {
  const std::string base = "urn:natterwall:" + Hex(digest) + "-" + std::to_string(now);
  std::string id = base;
  for (int n = 2;; ++n) {
    bool taken = false;
    // An entry still waiting for its id holds an empty one, which matches no candidate. With the
    // base and its "-2" taken, "-3" is tried next.
    for (const SeenEntry& seen : state.entries) taken = taken || seen.id == id;
    if (!taken) return id;
    id = base + "-" + std::to_string(n);
  }
}

std::string XmlText(std::string_view text) {
  return EscapeHtml(text);
}

}  // namespace

std::uint64_t EntryDigest(const WallItem& item) {
  return WallFingerprint(item.heading + item.line);
}

WallState ParseWallState(std::string_view bytes) {
  WallState state;
  const Text header = TrimTrailingBlanks(bytes.substr(0, kRecordSize));
  if (header.compare(0, kStateHeader.size(), kStateHeader) != 0 ||
      !ReadNumber(std::string_view(header).substr(kStateHeader.size()), state.changed)) {
    // The empty state has `changed` at 0, which makes SeeWall stamp its own time and take every
    // entry as new.
    return {};
  }
  for (int r = 1; r < kWallStateRecords; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * kRecordSize;
    if (at >= bytes.size()) break;
    const Text record = TrimTrailingBlanks(bytes.substr(at, kRecordSize));
    if (record.empty()) continue;
    const std::optional<SeenEntry> seen = ParseSeen(record);
    if (!seen) return {};
    state.entries.push_back(*seen);
  }
  return state;
}

Text FormatWallState(const WallState& state) {
  Text bytes = AsRecord(Text(kStateHeader) + std::to_string(state.changed));
  // The eight slots after the header are written even when blank. With a ten-digit time a record
  // takes 16 + 1 + 10 + 1 + 42 = 70 characters, 42 being an id without a count.
  for (int i = 0; i + 1 < kWallStateRecords; ++i) {
    const auto at = static_cast<std::size_t>(i);
    bytes += AsRecord(at < state.entries.size() ? Hex(state.entries[at].digest) + " " +
                                                      std::to_string(state.entries[at].firstSeen) +
                                                      " " + state.entries[at].id
                                                : Text());
  }
  return bytes;
}

WallState SeeWall(const WallState& before, const std::vector<WallItem>& items, std::int64_t now) {
  std::vector<std::uint64_t> digests;
  for (const WallItem& item : items) {
    if (!item.empty) digests.push_back(EntryDigest(item));
  }
  const std::vector<SeenEntry>& old = before.entries;
  const std::size_t p = old.size();
  const std::size_t w = digests.size();
  // The longest run of entries seen before that the wall still holds in
  // order: common[i][j] for the old entries from i and the wall's from j.
  std::vector<std::vector<std::size_t>> common(p + 1, std::vector<std::size_t>(w + 1, 0));
  // Filled from the ends, as a cell needs its neighbours at i + 1 and j + 1; the extra row and
  // column of zeros mean nothing is left to match.
  for (std::size_t i = p; i-- > 0;) {
    for (std::size_t j = w; j-- > 0;) {
      common[i][j] = old[i].digest == digests[j] ? common[i + 1][j + 1] + 1
                                                 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  // Matched oldest first, each to the oldest place it can take: new entries
  // come in at the newest end, so of two alike the older is the one seen.
  WallState after;
  std::vector<bool> isNew(w, true);
  std::vector<SeenEntry> kept(w);
  // With old entries A B C and a wall of B C D, passing over A keeps a run of 2 and passing over B
  // only 1, so A goes. B and C then match, and D is not reached and stays new.
  for (std::size_t i = 0, j = 0; i < p && j < w;) {
    if (old[i].digest == digests[j] && common[i][j] == common[i + 1][j + 1] + 1) {
      kept[j] = old[i];
      isNew[j] = false;
      ++i;
      ++j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      ++i;  // dropped off, or removed
    } else {
      ++j;  // new on the wall
    }
  }
  // With equal counts and nothing new, each old entry has been matched in order, so this test and
  // the loop below catch removals and additions alike. A first run sets the time even for an empty
  // wall.
  bool changed = before.changed == 0 || w != p;
  for (std::size_t j = 0; j < w; ++j) {
    if (isNew[j]) {
      changed = true;
      kept[j] = SeenEntry{digests[j], now, ""};
      // The kept ids were filled in by the matching loop, those at later places too, so a new id
      // is compared with them as well.
      after.entries = kept;  // the ids given so far, for NewId to avoid
      kept[j].id = NewId(after, digests[j], now);
    }
  }
  after.entries = kept;
  after.changed = changed ? now : before.changed;
  return after;
}

std::string Rfc3339(std::int64_t unixSeconds) {
  const CalendarTime time = CalendarOf(unixSeconds);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month,
                time.day, time.hour, time.minute, time.second);
  return text;
}

std::string WallAtom(const std::vector<WallItem>& items, const WallState& state,
                     std::string_view title) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
      "  <id>urn:natterwall:feed:" +
      Hex(WallFingerprint(title)) +
      "</id>\n"
      "  <title>" +
      XmlText(title) +
      "</title>\n"
      "  <updated>" +
      Rfc3339(state.changed) +
      "</updated>\n"
      "  <author><name>" +
      XmlText(title) +
      "</name></author>\n"
      "  <generator>natterwall</generator>\n";
  // The state's entries are the non-empty items, oldest first; the feed is
  // newest first.
  std::vector<const WallItem*> shown;
  for (const WallItem& item : items) {
    if (!item.empty) shown.push_back(&item);
  }
  // k indexes both lists and is not checked against the state's length. The test comes before the
  // decrement, so the unsigned index ends after 0.
  for (std::size_t k = shown.size(); k-- > 0;) {
    const WallItem& item = *shown[k];
    const SeenEntry& seen = state.entries[k];
    const std::string heading = item.verb.empty() ? item.name : item.name + " " + item.verb;
    feed +=
        "  <entry>\n"
        "    <id>" +
        XmlText(seen.id) +
        "</id>\n"
        "    <title>" +
        XmlText(heading) +
        "</title>\n"
        "    <updated>" +
        Rfc3339(seen.firstSeen) +
        "</updated>\n"
        "    <author><name>" +
        XmlText(item.name.empty() ? std::string("Someone") : item.name) +
        "</name></author>\n"
        "    <content type=\"text\">" +
        XmlText(item.text) +
        "</content>\n"
        "  </entry>\n";
  }
  return feed + "</feed>\n";
}
