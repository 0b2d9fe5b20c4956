// SPDX-License-Identifier: MIT
// The wall link's host on a POSIX system: the file services, the calendar,
// message-base files opened under the tosser's lock, and the two streams.
#pragma once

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
  LinkHost host_{files_, foreign_, calendar_, output_};
};

}  // namespace platform::posix
