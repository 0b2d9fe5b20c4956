// SPDX-License-Identifier: MIT
#include "common/share_setting.h"

// The first line that is neither blank nor a comment settles the mode, and no later line is looked
// at.
platform::ShareMode ParseShareSetting(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const Text trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    // The word ends at a blank, a tab or a semicolon, so "local;one PC" gives LOCAL.
    const Text word = UpperCase(trimmed.substr(0, trimmed.find_first_of(" \t;")));
    if (word == "AUTO") return platform::ShareMode::kAuto;
    if (word == "LOCAL") return platform::ShareMode::kLocal;
    return platform::ShareMode::kNetwork;
  }
  // Reached when there are no lines, or just blank ones and comments: the same answer as for a
  // missing file.
  return platform::ShareMode::kAuto;
}

platform::ShareMode ReadShareSetting(platform::FileSystem& files, const Text& directory) {
  const auto read = files.ReadTextLines(directory + Text(kShareSettingName));
  switch (read.error) {
    case platform::FileError::kNone:
      return ParseShareSetting(read.value);
    case platform::FileError::kFileNotFound:
    case platform::FileError::kPathNotFound:
    case platform::FileError::kBadFileName:
      return platform::ShareMode::kAuto;
    // The file may be there and name a mode that could not be read, so the answer is the mode that
    // loses nothing.
    default:
      return platform::ShareMode::kNetwork;
  }
}

Text DirectoryOfPath(std::string_view path) {
  // "C:\DOOR\WALL" gives "C:\DOOR\" and "C:WALL" gives "C:". A bare name gives an empty directory,
  // so a file name can be appended without adding a separator.
  const std::size_t last = path.find_last_of("\\/:");
  return Text(last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1));
}

platform::FileResult<std::unique_ptr<platform::RecordFile>> OpenDoorFile(
    platform::FileSystem& files, const std::string& path, platform::LockMode lock,
    double lockWaitSeconds) {
  // Read anew at each open, and before it, because the open itself needs the mode.
  const platform::ShareMode mode = ReadShareSetting(files, DirectoryOfPath(path));
  return files.OpenRecordFile(path, lock, lockWaitSeconds, mode);
}

platform::FileResult<std::string> ReadDoorFile(platform::FileSystem& files,
                                               const std::string& path) {
  auto opened = OpenDoorFile(files, path);
  if (!opened.ok()) return {{}, opened.error};
  return platform::ReadAll(*opened.value);
}
