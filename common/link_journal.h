// SPDX-License-Identifier: MIT
// The journal through which the door hands its new entries to the wall link:
// NATLINK.JRN in the door directory, written only when NATLINK.CFG is there.
// One line per entry, CR LF ended: the action key, a tab, the caller's name,
// a tab, the text; bytes below 20h, 7Fh and the backslash in a field are
// written as \xHH, so no field can hold a tab or a line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

inline constexpr std::string_view kLinkConfigName = "NATLINK.CFG";
inline constexpr std::string_view kJournalName = "NATLINK.JRN";

struct JournalEntry {
  char action = '1';  // '1' to '9'
  Text name;
  Text text;
};

// One entry as its journal line, line end included.
Text JournalLine(const JournalEntry& entry);
// The entries of a journal's bytes, in order. A line that is not a whole,
// well-formed entry (one cut short by a stop, or damaged) is left out.
std::vector<JournalEntry> ParseJournal(std::string_view bytes);

// True when the door directory holds the link's configuration file.
bool LinkConfigured(platform::FileSystem& files, const Text& doorDirectory);

// Appends one line at the end of the journal with one write and a flush. A
// last line cut short by a stop is first closed as a malformed line, so it
// stays apart and is never read as an entry. The caller holds the wall's lock.
platform::FileError AppendToJournal(platform::FileSystem& files, const std::string& path,
                                    const JournalEntry& entry);
