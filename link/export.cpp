// natterlink export: the door's journal as one packet for the tosser.
#include <functional>

#include "common/link_journal.h"
#include "common/wall_file.h"
#include "link/link_run.h"
#include "link/packet.h"

namespace {

using platform::FileError;

// A packet built and kept in NATLINK.OUT until it is in the packet
// directory: its name on the first line, then its bytes.
struct Pending {
  Text name;
  Text bytes;
  std::size_t messages = 0;
};

Text Describe(const std::string& path, FileError error) {
  return path + ": " + Text(platform::Describe(error));
}

// Hands the packet to the tosser: written beside its final name and renamed,
// so the tosser never sees half a packet. Then forgets it.
FileError Deliver(LinkRun& run, const Pending& pending, Text& failure) {
  const std::string packet = run.config.packets + "/" + pending.name;
  if (FileError error = run.host.files.ReplaceFile(packet, pending.bytes);
      error != FileError::kNone) {
    failure = Describe(packet, error);
    return error;
  }
  if (FileError error = run.host.files.ReplaceFile(run.Path(kPendingName), "");
      error != FileError::kNone) {
    failure = Describe(run.Path(kPendingName), error);
    return error;
  }
  return FileError::kNone;
}

// Reads NATLINK.OUT: nothing when it is empty.
bool ReadPending(LinkRun& run, Pending& pending, Text& failure) {
  const auto read = ReadWholeFile(run.host.files, run.Path(kPendingName));
  if (!read.ok()) {
    failure = Describe(run.Path(kPendingName), read.error);
    return false;
  }
  const std::size_t end = read.value.find('\n');
  if (end == Text::npos) return true;
  pending.name = read.value.substr(0, end);
  pending.bytes = read.value.substr(end + 1);
  return true;
}

}  // namespace

int ExportEntries(LinkRun& run) {
  Text failure;
  // 1. A packet that an earlier run built but did not deliver goes first; it
  // is the same packet, so a tosser that got it already drops its MSGIDs.
  Pending earlier;
  if (!ReadPending(run, earlier, failure)) return run.Fail(failure);
  if (!earlier.name.empty()) {
    if (Deliver(run, earlier, failure) != FileError::kNone) return run.Fail(failure);
    run.host.output.Line("natterlink: delivered the packet " + earlier.name +
                         " of an interrupted export");
  }
  // 2. Under the wall's lock, which the door holds while it writes the
  // journal: take the entries, reserve their serials, keep the packet, and
  // empty the journal.
  LinkStateReading reading = ReadLinkState(run.host.files, run.Path(kStateName));
  if (!reading.state) return run.Fail(reading.error);
  LinkState state = *reading.state;
  Pending pending;
  const auto takeJournal = [&]() -> FileError {
    const auto journal = ReadWholeFile(run.host.files, run.Path(kJournalName));
    if (!journal.ok()) {
      failure = Describe(run.Path(kJournalName), journal.error);
      return journal.error;
    }
    const std::vector<JournalEntry> entries = ParseJournal(journal.value);
    if (entries.empty()) return FileError::kNone;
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
      messages.push_back({entries[i].name, EchomailText(run.config, entries[i], first + i)});
    }
    pending.name = PacketName(first);
    pending.bytes = BuildPacket(run.config, now, messages);
    pending.messages = messages.size();
    if (FileError error =
            run.host.files.ReplaceFile(run.Path(kPendingName), pending.name + "\n" + pending.bytes);
        error != FileError::kNone) {
      failure = Describe(run.Path(kPendingName), error);
      return error;
    }
    if (FileError error = run.host.files.ReplaceFile(run.Path(kJournalName), "");
        error != FileError::kNone) {
      failure = Describe(run.Path(kJournalName), error);
      return error;
    }
    return FileError::kNone;
  };
  if (FileError error = UpdateWall(run.host.files, run.WallPath(), {}, takeJournal);
      error != FileError::kNone) {
    return run.Fail(failure.empty() ? Describe(run.WallPath(), error) : failure);
  }
  // 3. The packet to the tosser.
  if (!pending.name.empty() && Deliver(run, pending, failure) != FileError::kNone) {
    return run.Fail(failure + " (the packet is kept for the next export)");
  }
  run.host.output.Line("natterlink: exported " + std::to_string(pending.messages) +
                       (pending.messages == 1 ? " entry" : " entries"));
  return kExitDone;
}
