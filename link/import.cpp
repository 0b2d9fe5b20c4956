// SPDX-License-Identifier: MIT
// natterlink import: the echo's new messages onto the wall, newest last.
#include <algorithm>

#include "common/main_config.h"
#include "common/text.h"
#include "common/wall_file.h"
#include "link/jam_reader.h"
#include "link/link_run.h"
#include "link/remote_entry.h"

namespace {

using platform::FileError;

// Past this many messages a run looks no further back: older ones could not
// stay on a wall of eight entries anyway.
constexpr std::uint32_t kMessagesLookedAt = 1000;
constexpr std::size_t kWallEntries = kWallRecords / 2;
constexpr std::size_t kMsgidLength = 100;

struct Found {
  std::vector<WallEntry> entries;  // oldest first
  std::vector<Text> msgids;        // of the entries, and of the messages passed over
  std::uint32_t lastNumber = 0;
  Text lastNumberId;
  Text lastImported;
};

Text CleanId(std::string_view msgid) {
  return TrimBlanks(PrintableBytes(msgid)).substr(0, kMsgidLength);
}

// True when the message came from this system: by its origin address or by
// the address in its MSGID.
bool Ours(const LinkRun& run, const JamMessage& message, const Text& msgid) {
  const auto origin = ParseAddress(message.origin);
  if (origin && *origin == run.config.address) return true;
  const std::size_t blank = msgid.find(' ');
  const auto idAddress = ParseAddress(msgid.substr(0, blank));
  return idAddress && *idAddress == run.config.address;
}

// The index to start from: after the message looked at last, when it is still
// where it was; otherwise from the first (the seen MSGIDs keep out repeats).
bool StartIndex(JamBase& jam, const LinkState& state, std::uint32_t& start, Text& error) {
  start = 0;
  if (state.lastNumber < jam.FirstNumber() || state.lastNumber == 0) return true;
  const std::uint32_t index = state.lastNumber - jam.FirstNumber();
  if (index >= jam.Count()) return true;
  const JamResult last = jam.Read(index);
  if (!last.message) {
    error = last.error;
    return false;
  }
  if (CleanId(last.message->msgid) == state.lastNumberId) start = index + 1;
  return true;
}

// Looks from the newest message back to `start` for up to eight new entries.
bool FindNew(LinkRun& run, JamBase& jam, const LinkState& state, Found& found, Text& error) {
  std::uint32_t start = 0;
  if (!StartIndex(jam, state, start, error)) return false;
  found.lastNumber = state.lastNumber;
  found.lastNumberId = state.lastNumberId;
  if (start >= jam.Count()) return true;
  const std::uint32_t stop =
      jam.Count() - start > kMessagesLookedAt ? jam.Count() - kMessagesLookedAt : start;
  for (std::uint32_t index = jam.Count(); index-- > stop && found.entries.size() < kWallEntries;) {
    const JamResult read = jam.Read(index);
    if (!read.message) {
      error = read.error;
      return false;
    }
    const JamMessage& message = *read.message;
    const Text msgid = CleanId(message.msgid);
    if (index + 1 == jam.Count()) {
      found.lastNumber = message.number;
      found.lastNumberId = msgid;
    }
    if (message.deleted) continue;
    if (Ours(run, message, msgid) || (!msgid.empty() && state.Seen(msgid))) continue;
    if (!msgid.empty() && std::find(found.msgids.begin(), found.msgids.end(), msgid) !=
                              found.msgids.end()) {
      continue;  // the same message twice in the base
    }
    found.msgids.push_back(msgid);
    auto entry = RemoteWallEntry(message);
    if (!entry) continue;
    if (found.entries.empty()) found.lastImported = msgid;
    found.entries.push_back(std::move(*entry));
  }
  std::reverse(found.entries.begin(), found.entries.end());
  std::reverse(found.msgids.begin(), found.msgids.end());
  return true;
}

// True when `entry` stands on `wall` as one of its eight entries.
bool OnWall(std::string_view wall, const WallEntry& entry) {
  const Text heading = AsRecord(entry.heading);
  const Text text = AsRecord("`0" + entry.text);
  for (std::size_t at = 0; at + 2 * kRecordSize <= wall.size(); at += 2 * kRecordSize) {
    if (wall.substr(at, kRecordSize) == heading &&
        wall.substr(at + kRecordSize, kRecordSize) == text) {
      return true;
    }
  }
  return false;
}

// The entries an import that stopped midway did not get onto the wall: all
// of them when the wall is as it was before, none when it is as it was to
// become or already shows the last of them (a door may have posted since).
std::vector<WallEntry> Unapplied(const LinkState& state, std::string_view wall) {
  if (state.pending.empty()) return {};
  const std::uint64_t now = WallFingerprint(wall);
  if (now == state.pendingTo) return {};
  if (now != state.pendingFrom && OnWall(wall, state.pending.back())) return {};
  return state.pending;
}

}  // namespace

int ImportEntries(LinkRun& run) {
  // Where the last run stopped.
  const LinkStateReading reading = ReadLinkState(run.host.files, run.Path(kStateName));
  if (!reading.state) return run.Fail(reading.error);
  LinkState state = *reading.state;
  // The new messages, read under the tosser's lock, which is let go before
  // the wall is touched. Any fault in the base stops the run unchanged.
  Found found;
  {
    Text error;
    // The tosser makes the area's base with its first message.
    auto exists = run.host.foreign.OpenForReading(run.config.jam + ".jhr", false, 0);
    if (exists.error == FileError::kFileNotFound) {
      run.host.output.Line("natterlink: imported 0 entries (the JAM base " + run.config.jam +
                           " does not exist yet)");
      return kExitDone;
    }
    exists.value.reset();
    std::unique_ptr<JamBase> jam = JamBase::Open(run.host.foreign, run.config.jam, error);
    if (!jam) return run.Fail(error + "; nothing imported");
    if (!FindNew(run, *jam, state, found, error)) return run.Fail(error + "; nothing imported");
  }
  // Under the wall's lock: the entries, with those of an import that
  // stopped midway, are first kept in the state with the wall's fingerprints
  // before and after, then written to the wall; then the state lets them go.
  // A stop at any moment neither loses them nor puts them up twice.
  for (const Text& msgid : found.msgids) state.AddSeen(msgid);
  state.lastNumber = found.lastNumber;
  state.lastNumberId = found.lastNumberId;
  if (!found.lastImported.empty()) state.lastImported = found.lastImported;
  Text failure;
  const auto keepState = [&]() -> FileError {
    const FileError error = WriteLinkState(run.host.files, run.Path(kStateName), state);
    if (error != FileError::kNone) {
      failure = run.Path(kStateName) + ": " + Text(platform::Describe(error));
    }
    return error;
  };
  std::size_t recovered = 0;
  const WallPlan plan = [&](const Text& wall, std::vector<WallEntry>& entries) {
    entries = Unapplied(state, wall);
    recovered = entries.size();
    entries.insert(entries.end(), found.entries.begin(), found.entries.end());
    state.pending = entries;
    if (entries.empty()) return FileError::kNone;
    Text after = wall;
    for (const WallEntry& entry : entries) after = ShiftWall(after, entry.heading, entry.text);
    state.pendingFrom = WallFingerprint(wall);
    state.pendingTo = WallFingerprint(after);
    return keepState();
  };
  const auto letGo = [&]() -> FileError {
    state.pending.clear();
    return keepState();
  };
  if (FileError error = UpdateWallWith(run.host.files, run.WallPath(), plan, letGo);
      error != FileError::kNone) {
    return run.Fail(failure.empty() ? run.WallPath() + ": " + Text(platform::Describe(error))
                                    : failure);
  }
  if (recovered > 0) {
    run.host.output.Line("natterlink: put " + std::to_string(recovered) +
                         " entries of an interrupted import on the wall");
  }
  run.host.output.Line("natterlink: imported " + std::to_string(found.entries.size()) +
                       (found.entries.size() == 1 ? " entry" : " entries"));
  return kExitDone;
}
