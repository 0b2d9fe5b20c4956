// SPDX-License-Identifier: MIT
#include "common/link_journal.h"

#include <charconv>
#include <cstdio>

#include "common/share_setting.h"

namespace {

// Turns control bytes, 7Fh and the backslash into \xHH and leaves the rest as it is, bytes of 80h
// and above included. Escaping the backslash itself lets Unescape take every backslash it meets as
// the start of a code. A name "a", tab, "b" becomes a\x09b.
Text Escape(std::string_view field) {
  Text escaped;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      // Room for the backslash, the x, two hex digits and the closing zero byte.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The value 0 to 15 of a hex digit, or -1 for another character. Lower case is taken too, though
// Escape writes upper case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape; false when the field holds a malformed escape.
bool Unescape(std::string_view field, Text& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (static_cast<unsigned char>(field[i]) < 0x20) return false;  // never written raw
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // All four characters of a code must lie inside the field, so a code cut off at the field's
    // end is refused.
    if (i + 3 >= field.size() || field[i + 1] != 'x') return false;
    const int high = HexDigit(field[i + 2]);
    const int low = HexDigit(field[i + 3]);
    if (high < 0 || low < 0) return false;
    // For \x5C this is 5 * 16 + 12 = 92, the backslash.
    out += static_cast<char>(high * 16 + low);
    // Skips three characters; the loop's own step passes the fourth.
    i += 3;
  }
  return true;
}

// An entry line: three fields after the action key's, the time last and
// left out by older doors.
bool ParseLine(std::string_view line, JournalEntry& entry) {
  // On false `entry` may already be partly filled, so its fields count only after true.
  if (line.size() < 3 || line[0] < '1' || line[0] > '9' || line[1] != '\t') return false;
  const std::size_t tab = line.find('\t', 2);
  if (tab == std::string_view::npos) return false;
  const std::size_t timeTab = line.find('\t', tab + 1);
  entry.action = line[0];
  if (!Unescape(line.substr(2, tab - 2), entry.name)) return false;
  if (timeTab == std::string_view::npos) return Unescape(line.substr(tab + 1), entry.text);
  // With a second tab the rest is the time: a further tab or an empty time refuses the line, as
  // JournalLine leaves the tab out when there is no time.
  return line.find('\t', timeTab + 1) == std::string_view::npos &&
         Unescape(line.substr(tab + 1, timeTab - tab - 1), entry.text) &&
         Unescape(line.substr(timeTab + 1), entry.time) && !entry.time.empty();
}

}  // namespace

// The action key goes out unescaped, and ParseLine accepts only '1' to '9' in its place.
Text JournalLine(const JournalEntry& entry) {
  Text line = Text(1, entry.action) + "\t" + Escape(entry.name) + "\t" + Escape(entry.text);
  if (!entry.time.empty()) line += "\t" + Escape(entry.time);
  return line + "\r\n";
}

std::vector<JournalEntry> ParseJournal(std::string_view bytes) {
  std::vector<JournalEntry> entries;
  for (JournalSpan& line : ParseJournalLines(bytes)) {
    if (line.kind == JournalSpan::Kind::kEntry) entries.push_back(std::move(line.entry));
  }
  return entries;
}

// The spans join without gaps: each begins where the one before ends, and the last ends with the
// bytes.
std::vector<JournalSpan> ParseJournalLines(std::string_view bytes) {
  std::vector<JournalSpan> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    JournalSpan line;
    line.begin = start;
    line.end = end == std::string_view::npos ? bytes.size() : end + 1;
    // A line without its line end was cut short by a stop: never an entry.
    if (end != std::string_view::npos) {
      std::string_view text = bytes.substr(start, end - start);
      // One CR before the LF is dropped, so lines ended by LF alone are read as well.
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (ParseLine(text, line.entry)) {
        line.kind = JournalSpan::Kind::kEntry;
      } else if (!text.empty() && text.front() == '#') {
        line.kind = JournalSpan::Kind::kMarker;
      }
    }
    lines.push_back(std::move(line));
    start = lines.back().end;
  }
  return lines;
}

// The name is written unescaped, so a line end in it would split the marker into two lines.
Text JournalMarker(std::string_view packetName) { return "#" + Text(packetName) + "\r\n"; }

// For "P1", LF, "3", LF, "abcXYZ" the name is P1, the taken bytes are abc and the packet's bytes
// XYZ. Only the taken part has a stored length; the packet's bytes run to the end.
std::optional<PendingExport> ParsePendingExport(std::string_view bytes) {
  if (bytes.empty()) return PendingExport{};
  const std::size_t nameEnd = bytes.find('\n');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  const std::size_t lengthEnd = bytes.find('\n', nameEnd + 1);
  if (lengthEnd == std::string_view::npos) return std::nullopt;
  std::size_t length = 0;
  const char* first = bytes.data() + nameEnd + 1;
  const char* last = bytes.data() + lengthEnd;
  const auto parsed = std::from_chars(first, last, length);
  // The number must fill its whole line, so even a CR before the LF refuses it. The length is
  // compared with the bytes left after that line, as adding it to an offset could overflow.
  if (parsed.ec != std::errc() || parsed.ptr != last || length > bytes.size() - lengthEnd - 1) {
    return std::nullopt;
  }
  return PendingExport{Text(bytes.substr(0, nameEnd)), Text(bytes.substr(lengthEnd + 1, length)),
                       Text(bytes.substr(lengthEnd + 1 + length))};
}

// Reads the file only for its error: one that is there but fails to read for another reason still
// counts as configured. The name is appended directly, so the directory must bring its own
// separator.
bool LinkConfigured(platform::FileSystem& files, const Text& doorDirectory) {
  const auto read = files.ReadTextLines(doorDirectory + Text(kLinkConfigName));
  return read.error != platform::FileError::kFileNotFound &&
         read.error != platform::FileError::kPathNotFound &&
         read.error != platform::FileError::kBadFileName;
}

platform::FileResult<std::unique_ptr<platform::RecordFile>> WriteToJournal(
    platform::FileSystem& files, const std::string& path, const JournalEntry& entry,
    std::optional<platform::ShareMode> share) {
  using platform::FileError;
  // On a network share its size and last byte come from the server.
  auto opened = share ? files.OpenRecordFile(path, platform::LockMode::kNone, 0, *share)
                      : OpenDoorFile(files, path);
  if (!opened.ok()) return opened;
  platform::RecordFile& file = *opened.value;
  const auto size = file.Size();
  if (!size.ok()) return {nullptr, size.error};
  Text line = JournalLine(entry);
  // An empty journal has no last byte to look at.
  if (size.value > 0) {
    const auto last = file.Read(size.value - 1, 1);
    if (!last.ok()) return {nullptr, last.error};
    // The tab makes the cut line malformed, so it is never taken for an entry.
    if (last.value != "\n") line = "\t\r\n" + line;
  }
  // On this machine the size just read is the end, as nothing else writes
  // to the journal without the wall's lock; on a share only an append finds
  // the server's end.
  const FileError error =
      file.OnNetworkShare() ? file.Append(line) : file.Write(size.value, line);
  if (error != FileError::kNone) {
    return {nullptr, error};
  }
  return opened;
}

// A flush error comes after the line was written, so a caller that tries again may enter it twice.
platform::FileError AppendToJournal(platform::FileSystem& files, const std::string& path,
                                    const JournalEntry& entry) {
  auto written = WriteToJournal(files, path, entry);
  return written.ok() ? written.value->Flush() : written.error;
}
