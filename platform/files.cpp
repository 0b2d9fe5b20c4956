// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <algorithm>

namespace platform {

// Words failure kinds for messages, reads a record file whole and cuts text into lines. The
// functions share no state. Errors travel as values: ReadAll hands on what Size or Read reports,
// and Describe gives some kinds the same wording.
std::string_view Describe(FileError error) {
  switch (error) {
    case FileError::kNone: return "No error";
    case FileError::kFileNotFound: return "File not found";
    case FileError::kPathNotFound: return "Path not found";
    case FileError::kAccessDenied: return "Access denied";
    case FileError::kDiskFull: return "Disk full";
    case FileError::kBadFileName: return "Bad file name";
    case FileError::kTooManyOpenFiles: return "Too many files";
    case FileError::kFileBusy: return "File locked by another process";
    case FileError::kDeviceError: return "Device I/O error";
    case FileError::kLockNotShared: return "File locks do not reach the other machines";
    case FileError::kFileError: return "File error";
    case FileError::kIsDirectory: return "Access denied";
    case FileError::kTooLarge: return "File error";
  }
  return "File error";
}

FileResult<std::string> ReadAll(RecordFile& file) {
  // The size is fixed before the read: bytes appended in between are left out, and bytes cut off
  // come back as zeros.
  const FileResult<std::uint64_t> size = file.Size();
  if (!size.ok()) return {{}, size.error};
  return file.Read(0, static_cast<std::size_t>(size.value));
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  // With no 1Ah, find gives npos and substr keeps everything.
  text = text.substr(0, text.find('\x1a'));
  // One block for all the lines: a vector grown line by line leaves each of
  // its smaller blocks behind on the heap.
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  // "a\r\n\nb" gives "a", "" and "b"; after a final LF start equals the size, so no empty line is
  // added.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    // Only one CR goes, and only before an LF; back() needs a non-empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace platform
