// SPDX-License-Identifier: MIT
// The wall link's own state in the door directory: NATLINK.DAT (the last
// message serial reserved, the last MSGIDs exported and imported, the MSGIDs
// already put on the wall), NATLINK.OUT (a packet built and not yet handed to
// the tosser) and NATLINK.LCK (held while a run works).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "common/link_journal.h"
#include "common/main_config.h"
#include "common/text.h"
#include "common/wall_file.h"
#include "platform/files.h"

inline constexpr std::string_view kStateName = "NATLINK.DAT";
inline constexpr std::string_view kRunLockName = "NATLINK.LCK";
// How many imported MSGIDs are remembered against a message that comes again.
inline constexpr std::size_t kSeenKept = 2000;

struct LinkState {
  std::uint32_t serial = 0;       // the last serial reserved
  Text lastExported;              // MSGID
  std::uint32_t lastNumber = 0;   // the JAM message number looked at last
  Text lastNumberId;              // that message's MSGID, to see a renumbered base
  Text lastImported;              // MSGID of the last entry put on the wall
  std::deque<Text> seen;          // MSGIDs put on the wall, oldest first
  // Entries about to be put on the wall, kept before the wall is written: the
  // fingerprints of the wall before and after, so that the next run can tell
  // whether a stop came before the write or after it.
  std::vector<WallEntry> pending;
  std::uint64_t pendingFrom = 0;
  std::uint64_t pendingTo = 0;

  bool Seen(std::string_view msgid) const;
  void AddSeen(const Text& msgid);
};

struct LinkStateReading {
  std::optional<LinkState> state;
  Text error;
};

// A missing file is the state of a new link.
LinkStateReading ReadLinkState(platform::FileSystem& files, const std::string& path);
// Replaces the file whole and pushes it to the medium before returning.
platform::FileError WriteLinkState(platform::FileSystem& files, const std::string& path,
                                   const LinkState& state);

// Reserves `count` serials and gives the first: never below the calendar's
// seconds, so a lost state file does not bring old serials back, and always
// above every serial reserved before. The caller writes the state before it
// uses them, so a stop after that leaves a gap, never a reuse.
std::uint32_t ReserveSerials(LinkState& state, std::int64_t unixSeconds, std::uint32_t count);
