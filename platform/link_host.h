// SPDX-License-Identifier: MIT
// The host services the wall link uses besides the file services: the
// calendar time for packet dates and message serials, read-only opens of
// another program's files under that program's lock, and the two output
// streams of a command-line program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

class Calendar {
 public:
  virtual ~Calendar() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual std::int64_t UnixSeconds() = 0;
};

// Files that another program owns and changes, such as a tosser's message
// base: opened for reading only, never created.
class ForeignFiles {
 public:
  virtual ~ForeignFiles() = default;
  // Opens an existing file for reading alone (a missing file is kFileNotFound;
  // Write fails with kAccessDenied). With `lockFirstByte` a shared classic
  // record lock on byte 0 is held until the file is closed, the lock that
  // message-base tools take around a change; it is waited for at most
  // `lockWaitSeconds` (kFileBusy after that). The lock belongs to the
  // process: while it is held, the same file must not be opened again.
  virtual FileResult<std::unique_ptr<RecordFile>> OpenForReading(const std::string& path,
                                                                 bool lockFirstByte,
                                                                 double lockWaitSeconds) = 0;
};

// Standard output and standard error, one line at a time.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Line(std::string_view line) = 0;
  virtual void ErrorLine(std::string_view line) = 0;
};

struct LinkHost {
  FileSystem& files;
  ForeignFiles& foreign;
  Calendar& calendar;
  Output& output;
};

// The wall link's real host, owned, as MakeHost gives the other programs
// theirs: the binding of the operating system this build is for.
class LinkHostBinding {
 public:
  virtual ~LinkHostBinding() = default;
  virtual LinkHost& host() = 0;
};

std::unique_ptr<LinkHostBinding> MakeLinkHost();

}  // namespace platform
