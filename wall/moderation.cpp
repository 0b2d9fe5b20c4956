// SPDX-License-Identifier: MIT
#include "wall/moderation.h"

#include <optional>

#include "common/link_journal.h"
#include "common/main_config.h"
#include "common/share_setting.h"
#include "common/wall_file.h"

namespace {

using platform::FileError;

constexpr std::size_t kEntryBytes = 2 * kRecordSize;
constexpr std::size_t kWallBytes = kWallRecords * kRecordSize;

// The journal and an export that an earlier run did not finish, read under
// the wall's lock, which the door and the link hold while they change them.
struct LinkFiles {
  std::string journalPath;
  Text journal;
  std::vector<JournalSpan> lines;
  PendingExport pending;  // an empty name when there is none
  // Where the journal's bytes still begin with those the pending export
  // took, their length: the link empties them once it has delivered it.
  std::size_t takenPrefix = 0;
};

std::optional<LinkFiles> ReadLinkFiles(platform::FileSystem& files, const Text& directory,
                                       FileError& error, std::string& failedFile) {
  LinkFiles link;
  link.journalPath = directory + Text(kJournalName);
  auto journal = ReadDoorFile(files, link.journalPath);
  if (!journal.ok()) {
    error = journal.error;
    failedFile = link.journalPath;
    return std::nullopt;
  }
  link.journal = std::move(journal.value);
  link.lines = ParseJournalLines(link.journal);
  const std::string pendingPath = directory + Text(kPendingName);
  const auto pending = ReadDoorFile(files, pendingPath);
  if (!pending.ok()) {
    error = pending.error;
    failedFile = pendingPath;
    return std::nullopt;
  }
  // A damaged NATLINK.OUT stops the link until the sysop removes it; what it
  // took cannot be told, so nothing of the journal counts as taken.
  link.pending = ParsePendingExport(pending.value).value_or(PendingExport{});
  if (!link.pending.name.empty() &&
      link.journal.compare(0, link.pending.taken.size(), link.pending.taken) == 0) {
    link.takenPrefix = link.pending.taken.size();
  }
  return link;
}

// The two records the door writes for a journal entry.
bool IsEntry(const JournalEntry& entry, std::string_view heading, std::string_view line) {
  return AsRecord("`%" + entry.name + " " + Text(VerbOfAction(Text(1, entry.action)))) == heading &&
         AsRecord("`0" + entry.text.substr(0, kRecordSize - 2)) == line;
}

// The index of the journal's line for the entry: the newest match after
// the last export marker; nothing when none matches.
std::optional<std::size_t> JournalLineOf(const LinkFiles& link, std::string_view heading,
                                         std::string_view line) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < link.lines.size(); ++i) {
    if (link.lines[i].kind == JournalSpan::Kind::kMarker) from = i + 1;
  }
  for (std::size_t i = link.lines.size(); i-- > from;) {
    const JournalSpan& span = link.lines[i];
    if (span.kind == JournalSpan::Kind::kEntry && IsEntry(span.entry, heading, line)) return i;
  }
  return std::nullopt;
}

bool PendingHolds(const LinkFiles& link, std::string_view heading, std::string_view line) {
  for (const JournalEntry& entry : ParseJournal(link.pending.taken)) {
    if (IsEntry(entry, heading, line)) return true;
  }
  return false;
}

Text Erase(std::string_view bytes, const JournalSpan& span) {
  return Text(bytes.substr(0, span.begin)) + Text(bytes.substr(span.end));
}

}  // namespace

Text WithoutEntry(std::string_view wall, int position) {
  Text records(wall.substr(0, kWallBytes));
  records.resize(kWallBytes, '\0');
  const auto at = static_cast<std::size_t>(8 - position) * kEntryBytes;
  records.erase(at, kEntryBytes);
  return AsRecord("") + AsRecord("") + records;
}

Removal RemoveEntry(platform::FileSystem& files, const Text& directory, int position) {
  Removal removal;
  const bool linked = LinkConfigured(files, directory);
  const std::string wallPath = directory + "CONVERS.TXT";
  const WallRewrite rewrite = [&](Text& wall) -> platform::FileResult<bool> {
    const auto at = static_cast<std::size_t>(8 - position) * kEntryBytes;
    removal.heading = wall.substr(at, kRecordSize);
    removal.line = wall.substr(at + kRecordSize, kRecordSize);
    // An empty entry has nothing to take off: the wall stays as it is.
    removal.empty = std::string_view(wall)
                        .substr(at, kEntryBytes)
                        .find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
    if (removal.empty) return {false};
    // The journal first: a stop after it leaves the entry on the wall, where
    // the sysop sees it, and never an entry gone from the wall and still sent.
    if (linked) {
      FileError error = FileError::kNone;
      std::optional<LinkFiles> link = ReadLinkFiles(files, directory, error, removal.failedFile);
      if (!link) return {false, error};
      const std::optional<std::size_t> index = JournalLineOf(*link, removal.heading, removal.line);
      if (index && link->lines[*index].begin < link->takenPrefix) {
        // In the bytes the interrupted export took: the link must find them
        // as they are to finish it.
        removal.fate = LinkFate::kMaybeSent;
      } else if (index) {
        removal.fate = LinkFate::kHeldBack;
        error = files.ReplaceFile(link->journalPath, Erase(link->journal, link->lines[*index]));
        if (error != FileError::kNone) {
          removal.failedFile = link->journalPath;
          return {false, error};
        }
      } else {
        removal.fate = PendingHolds(*link, removal.heading, removal.line) ? LinkFate::kMaybeSent
                                                                          : LinkFate::kNotInJournal;
      }
    }
    wall.replace(0, kWallBytes, WithoutEntry(wall, position));
    return {true};
  };
  removal.error = RewriteWall(files, wallPath, rewrite);
  if (removal.error != FileError::kNone && removal.failedFile.empty())
    removal.failedFile = wallPath;
  return removal;
}

Clearing ClearWall(platform::FileSystem& files, const Text& directory) {
  Clearing clearing;
  clearing.linked = LinkConfigured(files, directory);
  const std::string wallPath = directory + "CONVERS.TXT";
  const WallRewrite rewrite = [&](Text& wall) -> platform::FileResult<bool> {
    for (std::size_t at = 0; at < kWallBytes; at += kEntryBytes) {
      const std::string_view entry = std::string_view(wall).substr(at, kEntryBytes);
      if (entry.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos) {
        ++clearing.entries;
      }
    }
    if (clearing.linked) {
      FileError error = FileError::kNone;
      std::optional<LinkFiles> link = ReadLinkFiles(files, directory, error, clearing.failedFile);
      if (!link) return {false, error};
      // Every entry line goes; the markers and every other line stay.
      Text kept;
      for (const JournalSpan& span : link->lines) {
        const std::string_view bytes =
            std::string_view(link->journal).substr(span.begin, span.end - span.begin);
        if (span.kind != JournalSpan::Kind::kEntry) {
          kept += bytes;
        } else if (span.begin < link->takenPrefix) {
          ++clearing.maybeSent;
        } else {
          ++clearing.heldBack;
        }
      }
      if (link->takenPrefix == 0) {
        clearing.maybeSent = static_cast<int>(ParseJournal(link->pending.taken).size());
      }
      if (kept != link->journal) {
        error = files.ReplaceFile(link->journalPath, kept);
        if (error != FileError::kNone) {
          clearing.failedFile = link->journalPath;
          return {false, error};
        }
      }
    }
    Text empty;
    for (int r = 0; r < kWallRecords; ++r) empty += AsRecord("");
    wall.replace(0, kWallBytes, empty);
    return {true};
  };
  clearing.error = RewriteWall(files, wallPath, rewrite);
  if (clearing.error != FileError::kNone && clearing.failedFile.empty()) {
    clearing.failedFile = wallPath;
  }
  return clearing;
}
