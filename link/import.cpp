// SPDX-License-Identifier: MIT
// natterlink import: the echo's new messages onto the wall, newest last.
//
// A run takes the messages after the one it looked at last, found by its
// number or, in a base packed and renumbered since, by what stands for it
// (its MSGID, else a digest of its origin, date and text). Every message
// looked at is remembered, so none comes back; the newest entries among
// them go on the wall. The entries are kept in NATLINK.DAT with the wall's
// entries before them first, then the wall is written: the next run tells
// from the wall whether a stop came before that write or after it. A run
// that finds nothing new writes nothing and takes no lock of the wall.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "common/text.h"
#include "common/wall_file.h"
#include "link/jam_reader.h"
#include "link/link_run.h"
#include "link/remote_entry.h"

namespace {

using platform::FileError;

// A first run looks back this far from the newest message for entries.
constexpr std::uint32_t kFirstRunLooksAt = 1000;
constexpr std::size_t kMsgidLength = 100;

struct Found {
  std::vector<WallEntry> entries;  // oldest first, the newest kWallEntries
  std::vector<Digest> looked;      // every message looked at, in base order
  std::uint32_t lastNumber = 0;
  Digest lastId = 0;
  Text lastImported;
  std::vector<Text> skipped;  // lines about messages passed over
};

Text CleanId(std::string_view msgid) {
  return TrimBlanks(PrintableBytes(msgid)).substr(0, kMsgidLength);
}

Text Hex(std::uint32_t value) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  return hex;
}

// What stands for a message wherever it is numbered: its MSGID, or a digest
// of where it is from, who wrote it when, and its text (a too large one's
// header in the place of its text).
Digest IdentityOf(const JamMessage& message) {
  const Text msgid = CleanId(message.msgid);
  if (!msgid.empty()) return MsgidDigest(msgid);
  Text what = "D" + message.origin + '\0' + message.from + '\0' + Hex(message.written) + '\0';
  what += message.tooLarge ? Hex(message.textLength) + Hex(message.subfieldLength)
                           : message.text + message.tail;
  return WallFingerprint(what);
}

// True when the message came from this system.
bool Ours(const LinkRun& run, const JamMessage& message) {
  const auto origin = OriginOf(message);
  return origin && *origin == run.config.address;
}

// The base's message at `index`, or the run's failure.
bool ReadAt(JamBase& jam, std::uint32_t index, JamMessage& message, Text& error) {
  JamResult read = jam.Read(index);
  if (!read.message) {
    error = read.error;
    return false;
  }
  message = std::move(*read.message);
  return true;
}

// Where the new messages start: after the message looked at last, where it
// still stands, or after the newest message that was looked at before (the
// base was packed and renumbered); `first` for a first run.
bool StartIndex(JamBase& jam, const LinkState& state, const std::unordered_set<Digest>& known,
                std::uint32_t& start, bool& first, Text& error) {
  start = 0;
  first = state.lastNumber == 0 && known.empty();
  if (first) return true;
  JamMessage message;
  if (state.lastNumber >= jam.FirstNumber() && state.lastNumber - jam.FirstNumber() < jam.Count()) {
    const std::uint32_t index = state.lastNumber - jam.FirstNumber();
    if (!ReadAt(jam, index, message, error)) return false;
    if (!message.deleted && IdentityOf(message) == state.lastId) {
      start = index + 1;
      return true;
    }
  }
  for (std::uint32_t index = jam.Count(); index-- > 0;) {
    if (!ReadAt(jam, index, message, error)) return false;
    if (!message.deleted && known.count(IdentityOf(message)) != 0) {
      start = index + 1;
      return true;
    }
  }
  return true;  // nothing known is left: every message is new
}

// Looks at one message: remembers it and, when it is another system's,
// takes its entry.
void LookAt(LinkRun& run, const JamMessage& message, std::unordered_set<Digest>& known,
            Found& found) {
  const Digest id = IdentityOf(message);
  if (!known.insert(id).second) return;  // seen before, or twice in the base
  found.looked.push_back(id);
  if (message.tooLarge) {
    found.skipped.push_back("natterlink: passed over message " + std::to_string(message.number) +
                            " of the JAM base " + run.config.jam + ": it is too large (" +
                            std::to_string(message.textLength) + " bytes of text)");
    return;
  }
  if (Ours(run, message)) return;
  auto entry = RemoteWallEntry(message, run.host.charsets);
  if (!entry) return;
  found.lastImported = CleanId(message.msgid);
  found.entries.push_back(std::move(*entry));
  // Only the newest entries can stand on the wall.
  if (found.entries.size() > kWallEntries) found.entries.erase(found.entries.begin());
}

bool FindNew(LinkRun& run, JamBase& jam, const LinkState& state, Found& found, Text& error) {
  std::unordered_set<Digest> known(state.known.begin(), state.known.end());
  std::uint32_t start = 0;
  bool first = false;
  if (!StartIndex(jam, state, known, start, first, error)) return false;
  found.lastNumber = state.lastNumber;
  found.lastId = state.lastId;
  JamMessage message;
  if (first && jam.Count() > 0) {
    // A first run starts from the newest messages: back until a wall's worth
    // of entries is found, then forward through them in order.
    std::uint32_t from = jam.Count();
    std::size_t entries = 0;
    while (from > 0 && jam.Count() - from < kFirstRunLooksAt && entries < kWallEntries) {
      if (!ReadAt(jam, --from, message, error)) return false;
      if (!message.deleted && !message.tooLarge && !Ours(run, message) &&
          RemoteWallEntry(message, run.host.charsets)) {
        ++entries;
      }
    }
    start = from;
  }
  for (std::uint32_t index = start; index < jam.Count(); ++index) {
    if (!ReadAt(jam, index, message, error)) return false;
    if (message.deleted) continue;
    LookAt(run, message, known, found);
    found.lastNumber = message.number;
    found.lastId = IdentityOf(message);
  }
  return true;
}

// Which of the entries of an import that stopped midway are not on the
// wall. The wall was `from` before; the import would make it `from` and
// the entries; doors may have posted since, one entry each. The wall is
// matched against either, moved on by the posts: as it was to become, none;
// as it was before, all. When neither matches, eight or more entries came
// since, so the wall is the same either way and holds none of them: none.
std::vector<WallEntry> Unapplied(const LinkState& state, std::string_view wall) {
  if (state.pending.empty()) return {};
  const std::vector<Digest> now = WallDigests(wall);
  if (state.pendingWhole) {
    // An older version's record: only the whole wall before tells.
    return WallFingerprint(wall) == state.pendingWholeFrom ? state.pending
                                                           : std::vector<WallEntry>{};
  }
  // Without the wall's entries before, nothing tells: taken as put up.
  if (state.pendingFrom.size() != kWallEntries) return {};
  std::vector<Digest> after(state.pendingFrom);
  for (const WallEntry& entry : state.pending) after.push_back(EntryDigest(entry));
  after.erase(after.begin(), after.end() - kWallEntries);
  for (std::size_t posts = 0; posts < kWallEntries; ++posts) {
    const auto kept = static_cast<std::ptrdiff_t>(kWallEntries - posts);
    const auto matches = [&](const std::vector<Digest>& was) {
      return std::equal(now.begin(), now.begin() + kept, was.end() - kept);
    };
    if (matches(after)) return {};
    if (matches(state.pendingFrom)) return state.pending;
  }
  return {};
}

// Keeps `state` in NATLINK.DAT; the failure's line in `failure`.
FileError Keep(LinkRun& run, const LinkState& state, Text& failure) {
  const FileError error = WriteLinkState(run.host.files, run.Path(kStateName), state);
  if (error != FileError::kNone) failure = run.Path(kStateName) + ": " + Text(platform::Describe(error));
  return error;
}

// Puts the entries of an import that stopped midway that did not reach the
// wall, then `entries`, on the wall, kept in `state` first. The state is
// written while the wall is not locked, with the wall as read just before;
// under the wall's lock the wall is written only when it is still that
// wall. When a door posted in between, the state is written again under
// the lock. `recovered` counts the entries of the earlier import.
FileError PutOnWall(LinkRun& run, LinkState& state, const std::vector<WallEntry>& entries,
                    std::size_t& recovered, Text& failure) {
  const LinkState before = state;  // with the earlier import's record
  const auto plan = [&](const Text& wall) {
    std::vector<WallEntry> all = Unapplied(before, wall);
    recovered = all.size();
    all.insert(all.end(), entries.begin(), entries.end());
    if (all.size() > kWallEntries) all.erase(all.begin(), all.end() - kWallEntries);
    state.pending = all;
    state.pendingFrom = WallDigests(wall);
    state.pendingWhole = false;
  };
  const auto shift = [&state](Text& wall) {
    for (const WallEntry& entry : state.pending) wall = ShiftWall(wall, entry.heading, entry.text);
    return !state.pending.empty();
  };
  const auto read = ReadWallRecords(run.host.files, run.WallPath());
  if (!read.ok()) {
    failure = run.WallPath() + ": " + Text(platform::Describe(read.error));
    return read.error;
  }
  plan(read.value);
  if (FileError error = Keep(run, state, failure); error != FileError::kNone) return error;
  const WallRewrite rewrite = [&](Text& wall) -> platform::FileResult<bool> {
    if (wall != read.value) {
      // A door posted since: the entries are planned and kept again, the
      // state's write under the lock.
      plan(wall);
      if (FileError error = Keep(run, state, failure); error != FileError::kNone) {
        return {false, error};
      }
    }
    return {shift(wall)};
  };
  if (FileError error = RewriteWall(run.host.files, run.WallPath(), rewrite);
      error != FileError::kNone) {
    if (failure.empty()) failure = run.WallPath() + ": " + Text(platform::Describe(error));
    return error;
  }
  // On the wall: the state lets the entries go.
  state.AddPut(state.pending);
  state.pending.clear();
  state.pendingFrom.clear();
  return Keep(run, state, failure);
}

}  // namespace

int ImportEntries(LinkRun& run) {
  // Where the last run stopped.
  const LinkStateReading reading = ReadLinkState(run.host, run.Path(kStateName));
  if (!reading.state) return run.Fail(reading.error);
  LinkState state = *reading.state;
  // The new messages, read under the tosser's lock, which is let go before
  // the wall is touched. Any fault in the base stops the run unchanged.
  Found found;
  auto exists = run.host.foreign.OpenForReading(run.config.jam + ".jhr", false, 0);
  if (exists.error == FileError::kFileNotFound && state.pending.empty()) {
    // The tosser makes the area's base with its first message.
    run.host.output.Line("natterlink: imported 0 entries (the JAM base " + run.config.jam +
                         " does not exist yet)");
    return kExitDone;
  }
  exists.value.reset();
  if (exists.error != FileError::kFileNotFound) {
    Text error;
    std::unique_ptr<JamBase> jam = JamBase::Open(run.host.foreign, run.config.jam, error);
    if (!jam) return run.Fail(error + "; nothing imported");
    if (!FindNew(run, *jam, state, found, error)) return run.Fail(error + "; nothing imported");
  }
  for (const Text& line : found.skipped) run.host.output.Line(line);
  // Nothing new: nothing written, no lock of the wall.
  const bool moved = found.lastNumber != state.lastNumber || found.lastId != state.lastId;
  if (found.looked.empty() && !moved && state.pending.empty()) {
    run.host.output.Line("natterlink: imported 0 entries");
    return kExitDone;
  }
  for (const Digest id : found.looked) state.AddKnown(id);
  state.lastNumber = found.lastNumber;
  state.lastId = found.lastId;
  if (!found.lastImported.empty()) state.lastImported = found.lastImported;
  Text failure;
  std::size_t recovered = 0;
  if (found.entries.empty() && state.pending.empty()) {
    if (Keep(run, state, failure) != FileError::kNone) return run.Fail(failure);
  } else if (PutOnWall(run, state, found.entries, recovered, failure) != FileError::kNone) {
    return run.Fail(failure);
  }
  if (recovered > 0) {
    run.host.output.Line("natterlink: put " + std::to_string(recovered) +
                         (recovered == 1 ? " entry" : " entries") +
                         " of an interrupted import on the wall");
  }
  run.host.output.Line("natterlink: imported " + std::to_string(found.entries.size()) +
                       (found.entries.size() == 1 ? " entry" : " entries"));
  return kExitDone;
}
