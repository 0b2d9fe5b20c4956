// SPDX-License-Identifier: MIT
// The file services on the host's file system: DOS path forms, names matched
// without regard to letter case, text files read as lines, files replaced
// whole and atomically, and record files with open-file locks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::posix {

// The DOS kind of a failed call's errno; `hostPath` tells a missing file from
// a missing directory.
FileError ErrorOfErrno(int error, const std::string& hostPath = {});

// A record file on the open descriptor `fd`, closed with it; `readOnly`
// refuses writes and leaves nothing to flush.
std::unique_ptr<RecordFile> MakeRecordFile(int fd, bool readOnly);

class PosixFileSystem : public platform::FileSystem {
 public:
  // Reads the file that answers to `path` whole and splits it into lines.
  std::string CurrentDirectory() override;
  FileResult<std::vector<std::string>> ReadTextLines(const std::string& path) override;

  // Writes `bytes` to a temporary file beside the old one (beside the file a
  // trusted link leads to), pushes it to the medium and renames it over the
  // old name; the file keeps its owner, group and mode, without set-ID bits.
  // A failure leaves the old file as it was and no temporary file behind. In
  // a directory that takes no new file, a writable file is written in place.
  // See ReplaceWholeFile.
  FileError ReplaceFile(const std::string& path, std::string_view bytes) override;

  // One write() on a descriptor opened with O_APPEND; LF ends the line. Only
  // a regular file is written, never one made through a symbolic link, and a
  // link is followed only when its owner is trusted (as for the wall); the
  // open does not block.
  FileError AppendLine(const std::string& path, std::string_view line) override;

  // Opens (creating, empty, when missing) a record file for reading and
  // writing, or for reading alone when writing is refused and the file exists;
  // a new file is pushed to the medium with its directory entry.
  // A shared or exclusive lock over the whole file belongs to the open file
  // itself, not to the process, so closing another descriptor of the same
  // file does not drop it; it goes when the record file is destroyed. On a
  // network share a name that another machine gave to a new file is opened
  // again until this machine's client finds the new one.
  FileResult<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string& path,
                                                         LockMode lock = LockMode::kNone,
                                                         double lockWaitSeconds = 0,
                                                         ShareMode share = ShareMode::kAuto) override;
};

}  // namespace platform::posix
