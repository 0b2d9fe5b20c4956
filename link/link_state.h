// SPDX-License-Identifier: MIT
// The wall link's own state in the door directory: NATLINK.DAT (the last
// message serial reserved, the last MSGIDs exported and imported, the wall as
// export last saw it, the messages import has looked at, and an import under
// way), NATLINK.OUT (a packet built and not yet handed to the tosser) and
// NATLINK.LCK (held while a run works).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/link_journal.h"
#include "common/main_config.h"
#include "common/text.h"
#include "common/wall_file.h"
#include "platform/link_host.h"

inline constexpr std::string_view kStateName = "NATLINK.DAT";
inline constexpr std::string_view kRunLockName = "NATLINK.LCK";
// How many messages import remembers having looked at, newest kept: enough
// to find its place again in a base that was packed and renumbered.
inline constexpr std::size_t kKnownKept = 2000;
// The most NATLINK.DAT may hold. What it keeps is bounded so that it always
// fits; older versions wrote files of up to about 220 KB, which are read too.
inline constexpr std::size_t kStateBytesWritten = 60 * 1024;
inline constexpr std::size_t kStateBytesRead = 1024 * 1024;
inline constexpr std::size_t kWallEntries = kWallRecords / 2;

// A 64-bit digest (FNV-1a) that stands for a message or a wall entry.
using Digest = std::uint64_t;

struct LinkState {
  // Export.
  std::uint32_t serial = 0;  // the last serial reserved
  Text lastExported;         // MSGID
  // The wall's entries as the last export saw them, oldest first: entries
  // that appear after them and that no journal line carried are the door's
  // own that a stop kept from the journal.
  std::vector<Digest> wallSeen;
  // Import.
  std::uint32_t lastNumber = 0;  // the JAM message number looked at last
  Digest lastId = 0;             // that message, to see a renumbered base (0: unknown)
  Text lastImported;             // MSGID of the last entry put on the wall
  std::deque<Digest> known;      // messages looked at, oldest first
  std::vector<Digest> put;       // the last entries import put on the wall
  // An import under way: the entries about to go on the wall, kept before
  // the wall is written, with the wall's entries before them, so that the
  // next run can tell whether a stop came before the write or after it.
  std::vector<WallEntry> pending;
  std::vector<Digest> pendingFrom;
  // The same as an older version kept it: fingerprints of the whole wall
  // before and after.
  bool pendingWhole = false;
  std::uint64_t pendingWholeFrom = 0;
  std::uint64_t pendingWholeTo = 0;
  // Lines no part of this version reads, kept as they are.
  std::vector<Text> unread;

  bool Known(Digest id) const;
  void AddKnown(Digest id);
  void AddPut(const std::vector<WallEntry>& entries);
};

struct LinkStateReading {
  std::optional<LinkState> state;
  Text error;
};

// A missing file is the state of a new link. `lenient` keeps a damaged line
// as it is instead of failing, for a run that needs only a part of the state.
LinkStateReading ReadLinkState(platform::LinkHost& host, const std::string& path,
                               bool lenient = false);
// Replaces the file whole and pushes it to the medium before returning.
// Ends with an END line: what a write in place leaves after it is not read.
platform::FileError WriteLinkState(platform::FileSystem& files, const std::string& path,
                                   const LinkState& state);
// The file's text.
Text LinkStateText(const LinkState& state);

// Reserves `count` serials and gives the first. Serials run on from the
// last one reserved and never fall below the clock's seconds less 2^30:
// other programs on the same address take the clock itself for their
// serials (a sysop's reader, a tosser's post), and this scheme stays 34
// years behind it, so it meets none of theirs; a lost state file does not
// bring old serials back. Serials of an older version, which followed the
// clock, lie far above and are left behind. The caller writes the state
// before it uses them, so a stop after that leaves a gap, never a reuse.
std::uint32_t ReserveSerials(LinkState& state, std::int64_t unixSeconds, std::uint32_t count);

// The digest that stands for a message with this (cleaned) MSGID.
Digest MsgidDigest(std::string_view msgid);
// The digest of a wall entry, as its two records stand on the wall.
Digest EntryDigest(const WallEntry& entry);
// The digests of the eight entries of a wall's bytes, oldest first.
std::vector<Digest> WallDigests(std::string_view wall);
