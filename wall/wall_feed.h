// SPDX-License-Identifier: MIT
// What natterwall remembers of the entries it has seen, for a feed whose ids
// and times stay the same from export to export: NATWALL.DAT in the door
// directory, and the Atom feed made with it.
//
// NATWALL.DAT is a record file of nine 80-byte records, written whole with
// one write under its own lock, as the wall is: record 1 is "NATWALL 1" and
// the time the entries last changed (seconds since 1970, UTC); records 2 to 9
// hold the entries on the wall, oldest first, one to a record: the digest of
// its two records (16 hex digits), the time natterwall first saw it and its
// id; unused records are blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "wall/wall_entries.h"

inline constexpr std::string_view kWallStateName = "NATWALL.DAT";
inline constexpr int kWallStateRecords = 9;

struct SeenEntry {
  std::uint64_t digest = 0;
  std::int64_t firstSeen = 0;  // seconds since 1970, UTC
  std::string id;
};

struct WallState {
  std::int64_t changed = 0;        // when the entries last changed; 0 for none seen yet
  std::vector<SeenEntry> entries;  // the entries on the wall, oldest first
};

// The digest of an entry's two records, which its id is made from.
std::uint64_t EntryDigest(const WallItem& item);

// NATWALL.DAT's bytes read; a damaged or foreign file reads as nothing seen.
WallState ParseWallState(std::string_view bytes);
// The state as NATWALL.DAT's nine records.
Text FormatWallState(const WallState& state);

// The state after natterwall has seen `items` (the wall's entries, oldest
// first) at `now`: an entry seen before keeps its id and time, matched in
// order, so that entries that moved down or up on the wall are the same;
// each other entry is new, and two alike are two. Empty entries are left
// out. `changed` moves to `now` when the entries are not those of before.
WallState SeeWall(const WallState& before, const std::vector<WallItem>& items, std::int64_t now);

// Seconds since 1970 as RFC 3339 in UTC: "2026-12-23T06:13:20Z".
std::string Rfc3339(std::int64_t unixSeconds);

// The Atom feed: one entry per non-empty wall entry, newest first, with the
// state's ids and first-seen times. `state.entries` are those of `items`.
std::string WallAtom(const std::vector<WallItem>& items, const WallState& state,
                     std::string_view title);
