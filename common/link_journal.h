// SPDX-License-Identifier: MIT
// The journal through which the door hands its new entries to the wall link:
// NATLINK.JRN in the door directory, written only when NATLINK.CFG is there.
// One line per entry, CR LF ended: the action key, a tab, the caller's name,
// a tab, the text, and, from doors that know it, a tab and the moment of the
// visit; bytes below 20h, 7Fh and the backslash in a field are written as
// \xHH, so no field can hold a tab or a line end. An export leaves
// a marker line, "#" and the name of the packet that took the entries before
// it. NATLINK.OUT holds an export not yet finished: the packet's name and the
// length of the journal bytes it took, each on a line, then those bytes and
// the packet's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

inline constexpr std::string_view kLinkConfigName = "NATLINK.CFG";
inline constexpr std::string_view kJournalName = "NATLINK.JRN";
inline constexpr std::string_view kPendingName = "NATLINK.OUT";

struct JournalEntry {
  char action = '1';  // '1' to '9'
  Text name;
  Text text;
  // The local time of the visit in ISO 8601 with its offset from UTC
  // ("2026-12-22T07:24:37+01:00"); empty in the lines of older doors.
  Text time{};
};

// One entry as its journal line, line end included.
Text JournalLine(const JournalEntry& entry);
// The entries of a journal's bytes, in order. A line that is not a whole,
// well-formed entry (one cut short by a stop, or damaged) is left out.
std::vector<JournalEntry> ParseJournal(std::string_view bytes);

// Each line of a journal's bytes where it lies, for a change that keeps
// every other byte as it is.
struct JournalSpan {
  enum class Kind { kEntry, kMarker, kOther };
  Kind kind = Kind::kOther;
  std::size_t begin = 0;  // its first byte
  std::size_t end = 0;    // past its line end; a last line cut short ends the bytes
  JournalEntry entry;     // for an entry
};
std::vector<JournalSpan> ParseJournalLines(std::string_view bytes);

// The marker line an export leaves for the packet `packetName`.
Text JournalMarker(std::string_view packetName);

// An export that NATLINK.OUT keeps: the packet's name, the journal bytes it
// took and the packet's bytes.
struct PendingExport {
  Text name;
  Text taken;
  Text bytes;
};
// NATLINK.OUT's bytes read: an empty file is no export (an empty name);
// nothing when the bytes are damaged.
std::optional<PendingExport> ParsePendingExport(std::string_view bytes);

// True when the door directory holds the link's configuration file.
bool LinkConfigured(platform::FileSystem& files, const Text& doorDirectory);

// Writes one line at the end of the journal with one write, and hands back
// the open journal, not yet flushed, for the caller to push to the medium
// when it is ready. A last line cut short by a stop is first closed as a
// malformed line, so it stays apart and is never read as an entry. The
// caller holds the wall's lock, under which the wall link takes the journal.
// The journal is opened in the share mode `share`, or without it in the mode
// its directory's NATSHARE.CFG sets.
platform::FileResult<std::unique_ptr<platform::RecordFile>> WriteToJournal(
    platform::FileSystem& files, const std::string& path, const JournalEntry& entry,
    std::optional<platform::ShareMode> share = std::nullopt);

// WriteToJournal and the flush at once.
platform::FileError AppendToJournal(platform::FileSystem& files, const std::string& path,
                                    const JournalEntry& entry);
