// SPDX-License-Identifier: MIT
// natterlink export: the door's journal as one packet for the tosser.
//
// The journal is taken in three steps, each of which leaves a state the next
// run can finish: the serials are kept first; then the built packet, with
// the journal bytes it was built from, goes to NATLINK.OUT; then the journal
// is emptied down to a marker line naming that packet. The packet reaches
// the packet directory last, and NATLINK.OUT is emptied. A run that finds
// NATLINK.OUT full finishes the earlier one before it takes anything new.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "common/link_journal.h"
#include "common/share_setting.h"
#include "common/wall_file.h"
#include "link/link_run.h"
#include "link/packet.h"

namespace {

using platform::FileError;

// NATLINK.OUT: the packet's name, the length of the journal bytes it was
// built from, each on a line, then those bytes and the packet's.
struct Pending {
  Text name;
  Text taken;  // the journal's bytes
  Text bytes;  // the packet's
  std::size_t messages = 0;
  std::size_t missed = 0;  // of them, entries found on the wall alone
};

Text Describe(const std::string& path, FileError error) {
  return path + ": " + Text(platform::Describe(error));
}

// What an emptied journal holds: a line that is no entry, naming the packet
// that took the entries.
Text EmptiedJournal(const Pending& pending) { return JournalMarker(pending.name); }

FileError Replace(LinkRun& run, const std::string& path, std::string_view bytes, Text& failure) {
  const FileError error = run.host.files.ReplaceFile(path, bytes);
  if (error != FileError::kNone) failure = Describe(path, error);
  return error;
}

// Empties the journal of what `pending` took, keeping what came after.
FileError EmptyJournal(LinkRun& run, const Pending& pending, Text& failure) {
  const auto journal = ReadDoorFile(run.host.files, run.Path(kJournalName));
  if (!journal.ok()) {
    failure = Describe(run.Path(kJournalName), journal.error);
    return journal.error;
  }
  const Text marker = EmptiedJournal(pending);
  if (journal.value.compare(0, marker.size(), marker) == 0) {
    // Emptied. Where the journal is rewritten in place (a directory that
    // takes no new file), a stop between the write and the cut leaves the
    // taken bytes past the marker's length after it: they go now.
    const Text stale = pending.taken.substr(std::min(marker.size(), pending.taken.size()));
    const std::string_view rest = std::string_view(journal.value).substr(marker.size());
    if (stale.empty() || !rest.starts_with(stale)) return FileError::kNone;
    return Replace(run, run.Path(kJournalName), marker + Text(rest.substr(stale.size())),
                   failure);
  }
  if (journal.value.compare(0, pending.taken.size(), pending.taken) != 0) return FileError::kNone;
  return Replace(run, run.Path(kJournalName), marker + journal.value.substr(pending.taken.size()),
                 failure);
}

// The wall entry a journal line stands for, as the door writes it.
WallEntry AsWallEntry(const JournalEntry& entry) {
  return {"`%" + entry.name + " " + Text(VerbOfAction(Text(1, entry.action))),
          entry.text.substr(0, kRecordSize - 2)};
}

// The door's entry that a wall's heading and text records hold; nothing for
// an entry of another form (a remote one, or records never written).
std::optional<JournalEntry> DoorEntryOf(std::string_view headingRecord,
                                        std::string_view textRecord) {
  const Text heading = TrimTrailingBlanks(headingRecord);
  const char action = ActionOfHeading(heading);
  if (action == 0 || !heading.starts_with("`%") || !textRecord.starts_with("`0")) {
    return std::nullopt;
  }
  const std::size_t verb = VerbOfAction(Text(1, action)).size() + 1;
  if (heading.size() < 2 + verb + 1) return std::nullopt;
  return JournalEntry{action, heading.substr(2, heading.size() - 2 - verb),
                      TrimTrailingBlanks(textRecord.substr(2))};
}

// The door's entries on `wall` that came after the last export's look and
// that neither a journal line nor an import accounts for: a stop between
// the door's wall and its journal line kept them from the journal. Entries
// that have left the wall, or that another program took off it, are not
// there to be found.
std::vector<JournalEntry> MissedEntries(const LinkState& state, std::string_view wall,
                                        const std::vector<JournalEntry>& journaled) {
  if (state.wallSeen.empty()) return {};  // no look yet to compare with
  std::map<Digest, int> accounted;
  for (const Digest digest : state.wallSeen) ++accounted[digest];
  for (const Digest digest : state.put) ++accounted[digest];
  for (const WallEntry& entry : state.pending) ++accounted[EntryDigest(entry)];
  for (const JournalEntry& entry : journaled) ++accounted[EntryDigest(AsWallEntry(entry))];
  std::vector<JournalEntry> missed;
  const std::vector<Digest> digests = WallDigests(wall);
  for (std::size_t k = 0; k < digests.size(); ++k) {
    if (int& count = accounted[digests[k]]; count > 0) {
      --count;
      continue;
    }
    const std::string_view records = wall.substr(2 * k * kRecordSize, 2 * kRecordSize);
    if (auto entry = DoorEntryOf(records.substr(0, kRecordSize), records.substr(kRecordSize))) {
      missed.push_back(std::move(*entry));
    }
  }
  return missed;
}

// True when the file `path` holds exactly `bytes`.
bool Holds(LinkRun& run, const std::string& path, std::string_view bytes) {
  auto opened = run.host.foreign.OpenForReading(path, false, 0);
  if (!opened.ok()) return false;
  const auto size = opened.value->Size();
  if (!size.ok() || size.value != bytes.size()) return false;
  const auto read = opened.value->Read(0, bytes.size());
  return read.ok() && read.value == bytes;
}

// Hands the packet to the tosser under a name that no file has: it is made
// whole beside its name and takes the name only where no file has it, so the
// tosser never sees half a packet and no file in PACKETS is ever replaced (a
// wall sharing the directory may export in the same second). A file of the
// name that holds these very bytes is this packet, delivered before a stop.
// Then forgets it.
FileError Deliver(LinkRun& run, const Pending& pending, Text& failure) {
  constexpr int kNamesTried = 1000;
  Text name = pending.name;
  for (int tried = 1;; ++tried) {
    const std::string packet = run.config.packets + "/" + name;
    const platform::FileResult<bool> made = run.host.own.CreateNew(packet, pending.bytes);
    if (!made.ok()) {
      failure = Describe(packet, made.error);
      return made.error;
    }
    if (made.value || Holds(run, packet, pending.bytes)) break;
    if (tried == kNamesTried) {
      failure = run.config.packets + ": " + std::to_string(kNamesTried) +
                " packet names from " + pending.name + " are taken";
      return FileError::kFileError;
    }
    name = NextPacketName(name);
  }
  return Replace(run, run.Path(kPendingName), "", failure);
}

// Reads NATLINK.OUT: no name when it is empty.
bool ReadPending(LinkRun& run, Pending& pending, Text& failure) {
  const auto read = ReadDoorFile(run.host.files, run.Path(kPendingName));
  if (!read.ok()) {
    failure = Describe(run.Path(kPendingName), read.error);
    return false;
  }
  const std::optional<PendingExport> parsed = ParsePendingExport(read.value);
  // The name becomes a path in PACKETS: only a plain name of ours is one.
  if (!parsed || (!parsed->name.empty() && !IsPacketName(parsed->name))) {
    failure = run.Path(kPendingName) + " is damaged (remove it to go on; its entries are lost)";
    return false;
  }
  pending.name = parsed->name;
  pending.taken = parsed->taken;
  pending.bytes = parsed->bytes;
  return true;
}

// Under the wall's lock: builds the packet of the journal's entries, and of
// the door's entries on `wall` that no journal line carried, keeps it in
// NATLINK.OUT and empties the journal.
FileError TakeJournal(LinkRun& run, LinkState& state, const Text& wall, Pending& pending,
                      Text& failure) {
  const auto journal = ReadDoorFile(run.host.files, run.Path(kJournalName));
  if (!journal.ok()) {
    failure = Describe(run.Path(kJournalName), journal.error);
    return journal.error;
  }
  const std::vector<JournalEntry> journaled = ParseJournal(journal.value);
  std::vector<JournalEntry> entries = MissedEntries(state, wall, journaled);
  pending.missed = entries.size();
  entries.insert(entries.end(), journaled.begin(), journaled.end());
  if (entries.empty()) return FileError::kNone;
  state.wallSeen = WallDigests(wall);
  const std::int64_t now = run.host.calendar.UnixSeconds();
  const auto count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t first = ReserveSerials(state, now, count);
  state.lastExported = MessageId(run.config, first + count - 1);
  // The serials are on the medium before any message carries them.
  if (FileError error = WriteLinkState(run.host.files, run.Path(kStateName), state);
      error != FileError::kNone) {
    failure = Describe(run.Path(kStateName), error);
    return error;
  }
  std::vector<PacketMessage> messages;
  for (std::uint32_t i = 0; i < count; ++i) {
    const EntryTime time = TimeOfEntry(entries[i], now);
    messages.push_back(
        {entries[i].name, EchomailText(run.config, entries[i], first + i, time), time.local});
  }
  pending.name = PacketName(first);
  pending.taken = journal.value;
  pending.bytes = BuildPacket(run.config, now, messages);
  pending.messages = messages.size();
  const Text kept = pending.name + "\n" + std::to_string(pending.taken.size()) + "\n" +
                    pending.taken + pending.bytes;
  if (FileError error = Replace(run, run.Path(kPendingName), kept, failure);
      error != FileError::kNone) {
    return error;
  }
  return Replace(run, run.Path(kJournalName), EmptiedJournal(pending), failure);
}

}  // namespace

int ExportEntries(LinkRun& run) {
  Text failure;
  const auto underWallLock = [&](const std::function<FileError()>& step) {
    const FileError error = UpdateWall(run.host.files, run.WallPath(), {}, step);
    if (error != FileError::kNone && failure.empty()) failure = Describe(run.WallPath(), error);
    return error;
  };
  // An export that an earlier run did not finish is finished first, with
  // the same packet: a tosser that got it already drops its MSGIDs.
  Pending earlier;
  if (!ReadPending(run, earlier, failure)) return run.Fail(failure);
  if (!earlier.name.empty()) {
    if (underWallLock([&] { return EmptyJournal(run, earlier, failure); }) != FileError::kNone ||
        Deliver(run, earlier, failure) != FileError::kNone) {
      return run.Fail(failure);
    }
    run.host.output.Line("natterlink: delivered the packet " + earlier.name +
                         " of an interrupted export");
  }
  // Under the wall's lock, which the door holds while it writes the
  // journal: the entries into a kept packet, the journal emptied.
  // A damaged line of the state is kept as it is: the export of the door's
  // entries needs only the serial.
  LinkStateReading reading = ReadLinkState(run.host, run.Path(kStateName), /*lenient=*/true);
  if (!reading.state) return run.Fail(reading.error);
  LinkState state = *reading.state;
  Pending pending;
  Text wall;
  const WallRewrite look = [&wall](Text& records) -> platform::FileResult<bool> {
    wall = records;
    return {false};
  };
  if (const FileError error = RewriteWall(run.host.files, run.WallPath(), look,
                                          [&] { return TakeJournal(run, state, wall, pending, failure); });
      error != FileError::kNone) {
    return run.Fail(failure.empty() ? Describe(run.WallPath(), error) : failure);
  }
  // The packet to the tosser; one that cannot be delivered is kept.
  if (!pending.name.empty() && Deliver(run, pending, failure) != FileError::kNone) {
    return run.Fail(failure + " (the packet is kept for the next export)");
  }
  run.host.output.Line("natterlink: exported " + std::to_string(pending.messages) +
                       (pending.messages == 1 ? " entry" : " entries") +
                       (pending.missed == 0 ? Text()
                                            : " (" + std::to_string(pending.missed) +
                                                  " found on the wall that the journal lacked)"));
  return kExitDone;
}
