// SPDX-License-Identifier: MIT
// The wall link's host on a POSIX system: the file services, the calendar,
// message-base files opened under the tosser's lock, and the two streams.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/link_host.h"
#include "platform/posix/posix_files.h"

namespace platform::posix {

class PosixCalendar : public Calendar {
 public:
  std::int64_t UnixSeconds() override;
};

class PosixForeignFiles : public ForeignFiles {
 public:
  // The lock is a classic fcntl record lock (F_SETLK, byte 0, length 1), the
  // one the tossers take; it is retried every 50 ms until the wait is over,
  // sleeping in between.
  FileResult<std::unique_ptr<RecordFile>> OpenForReading(const std::string& path,
                                                         bool lockFirstByte,
                                                         double lockWaitSeconds) override;
};

class PosixOwnFiles : public OwnFiles {
 public:
  // Sets the process's umask.
  void SetCreationMode(unsigned mode) override;
  FileError KeepMode(const std::string& path, unsigned mode) override;
  // link() makes the name only where none is; on a file system without hard
  // links, rename with RENAME_NOREPLACE.
  FileResult<bool> CreateNew(const std::string& path, std::string_view bytes) override;
};

// iconv, converting to UTF-32; a converter opened stays open for the run.
class PosixCharsets : public Charsets {
 public:
  PosixCharsets() = default;
  ~PosixCharsets() override;
  PosixCharsets(const PosixCharsets&) = delete;
  PosixCharsets& operator=(const PosixCharsets&) = delete;
  std::optional<std::u32string> Decode(std::string_view name, std::string_view bytes) override;

 private:
  std::vector<std::pair<std::string, void*>> open_;  // name and iconv_t
};

class PosixOutput : public Output {
 public:
  void Line(std::string_view line) override;
  void ErrorLine(std::string_view line) override;
};

class PosixLinkHost : public LinkHostBinding {
 public:
  LinkHost& host() override { return host_; }

 private:
  PosixFileSystem files_;
  PosixForeignFiles foreign_;
  PosixCalendar calendar_;
  PosixOutput output_;
  PosixOwnFiles own_;
  PosixCharsets charsets_;
  LinkHost host_{files_, foreign_, calendar_, output_, own_, charsets_};
};

}  // namespace platform::posix
