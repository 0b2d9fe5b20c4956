// SPDX-License-Identifier: MIT
// The file services on Windows: DOS paths are native here (drive letters,
// backslashes, names without regard to letter case), text files read as
// lines, files replaced whole, and record files with byte-range locks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::windows {

class WindowsFileSystem : public platform::FileSystem {
 public:
  FileResult<std::vector<std::string>> ReadTextLines(const std::string& path) override;

  // Writes `bytes` to a temporary file beside the old one, pushes it to the
  // medium and moves it over the old name. A failure leaves the old file as
  // it was and no temporary file behind.
  FileError ReplaceFile(const std::string& path, std::string_view bytes) override;

  // One WriteFile on a handle opened for appending only (FILE_APPEND_DATA),
  // so lines of several doors never mix; CR LF ends the line.
  FileError AppendLine(const std::string& path, std::string_view line) override;

  // Opens (creating, empty, when missing) a record file for reading and
  // writing, or for reading alone when writing is refused and the file exists.
  // Other programs may open it too. A lock is LockFileEx over every byte the
  // file can have, shared or exclusive; a lock that is not free at once is
  // waited for in the kernel, at most `lockWaitSeconds`. It goes when the
  // record file is destroyed. The share mode is not used: every file is
  // handled the one way, on a share as on a local disk.
  FileResult<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string& path,
                                                         LockMode lock = LockMode::kNone,
                                                         double lockWaitSeconds = 0,
                                                         ShareMode share = ShareMode::kAuto) override;

  // The current directory in the OEM code page, as DOS named it; empty when
  // it cannot be had.
  std::string CurrentDirectory() override;
};

// A DOS path as the wide name Windows opens: the bytes read in the OEM code
// page, as DOS read file names. Empty for an empty name or one holding a zero
// byte (a bad file name).
std::wstring WidePath(std::string_view dosPath);

}  // namespace platform::windows
