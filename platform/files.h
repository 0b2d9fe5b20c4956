// SPDX-License-Identifier: MIT
// File services the programs use: whole text files read as lines, text files
// replaced whole, and record files (80-byte records) with optional locking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The kinds of failure a file operation can have, named as DOS named them.
enum class FileError {
  kNone,
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kDiskFull,
  kBadFileName,
  kTooManyOpenFiles,
  kFileBusy,       // a lock could not be had within the bounded wait
  kDeviceError,    // an input/output error of the medium
  kLockNotShared,  // the file system granted a lock that other machines do not see
  kFileError,      // anything else
  // Two kinds that DOS told only as "Access denied" and "File error", kept
  // apart so that a message can say what was found.
  kIsDirectory,  // a directory where a file was to be opened
  kTooLarge,     // a text file larger than kLargestTextFile
};

// One-line description of a failure kind ("Path not found", "Disk full"), as
// DOS named it.
std::string_view Describe(FileError error);

// The most a text file (a link file, a drop file) may hold: a few hundred
// bytes is what they are, and a file past this is no such file.
inline constexpr std::size_t kLargestTextFile = 64 * 1024;

// The lines of a text file's bytes: a line ends at CR LF or at a lone LF, a
// Ctrl-Z (1Ah) ends the text, and a last line without a line end counts. The
// line ends are not part of the lines.
std::vector<std::string> SplitTextLines(std::string_view text);

// A value or the kind of failure that kept it from being made.
template <typename T>
struct FileResult {
  T value{};
  FileError error = FileError::kNone;
  bool ok() const { return error == FileError::kNone; }
};

enum class LockMode {
  kNone,       // no lock: the node files, which only one program uses at a time
  kShared,     // readers: held while the wall is read
  kExclusive,  // one writer: held for a whole read-shift-write of the wall
};

// How a record file that several programs update is kept whole.
enum class ShareMode {
  kAuto,     // chosen by the file system the file is on
  kLocal,    // every program on one machine: the kernel's cache is the file
  kNetwork,  // programs on several machines share the file system: the
             // file is read from the server, past what this machine caches
             // of it (or that cache is dropped once the file is locked), its
             // size is the server's, what was written is pushed to the server
             // before the lock goes, and a lock is waited for by repeating a
             // request that does not wait, never by one a signal interrupts
};

// An open file of fixed-size records. Bytes past the end read as zero bytes.
// Closing (destroying) the object releases its lock.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Reads `length` bytes at `offset`; what the file lacks reads as 00h.
  virtual FileResult<std::string> Read(std::uint64_t offset, std::size_t length) = 0;
  // Writes all of `bytes` at `offset` with one write.
  virtual FileError Write(std::uint64_t offset, std::string_view bytes) = 0;
  // Writes all of `bytes` at the end of the file with one write. On a
  // network share the server puts them at its end of the file, which this
  // machine may not know yet.
  virtual FileError Append(std::string_view bytes) {
    const FileResult<std::uint64_t> size = Size();
    return size.ok() ? Write(size.value, bytes) : size.error;
  }
  // Pushes what was written to the medium.
  virtual FileError Flush() = 0;
  // Takes a lock over the whole file as OpenRecordFile does, waiting at most
  // `waitSeconds`: kFileBusy when that passes, kAccessDenied for an
  // exclusive lock on a file open for reading alone. Like that lock it
  // belongs to this open file and goes with Unlock or the close.
  virtual FileError Lock(LockMode mode, double waitSeconds) = 0;
  // Gives up the file's lock before it is closed; a binding that cannot
  // keeps it until then.
  virtual void Unlock() {}
  // The file's length in bytes, so that a caller can keep every byte of a
  // file it rewrites (zero bytes past the end cannot tell it where it ends).
  // On a network share it is the server's, not this machine's.
  virtual FileResult<std::uint64_t> Size() = 0;
  // True when the file is handled as shared by several machines.
  virtual bool OnNetworkShare() const { return false; }
};

// Every byte of an open record file.
FileResult<std::string> ReadAll(RecordFile& file);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The directory that relative names are found in, for messages; empty
  // when the host cannot tell.
  virtual std::string CurrentDirectory() { return {}; }

  // Reads a whole text file as lines. A line ends at CR LF or at a lone LF;
  // a Ctrl-Z (1Ah) ends the text; a last line without a line end counts.
  // The line ends are not part of the lines. Only a regular file of at most
  // 64 KiB is read: a directory, a FIFO, a device or a larger file is a
  // failure, reported at once.
  virtual FileResult<std::vector<std::string>> ReadTextLines(const std::string& path) = 0;

  // Replaces a file whole: an interrupted replace leaves the old file or the
  // new one, never a part of either.
  virtual FileError ReplaceFile(const std::string& path, std::string_view bytes) = 0;

  // Appends `line` and a line end to a text file (created when missing) with
  // one write at the file's end, so that lines of several programs appending
  // at once never interleave. Never waits on a lock or a reader.
  virtual FileError AppendLine(const std::string& path, std::string_view line) = 0;

  // Opens a record file for reading and writing; a missing file is created,
  // empty. With a lock mode other than kNone the lock is taken before this
  // returns, waiting at most `lockWaitSeconds`; kFileBusy when that passes.
  // A symbolic link is followed only when root, the program's own user or
  // the owner of its directory made it (kAccessDenied otherwise), and never
  // to create the file it leads to. `share` says how the file is shared; a
  // binding that knows only one machine keeps its one way.
  virtual FileResult<std::unique_ptr<RecordFile>> OpenRecordFile(
      const std::string& path, LockMode lock = LockMode::kNone, double lockWaitSeconds = 0,
      ShareMode share = ShareMode::kAuto) = 0;
};

}  // namespace platform
