// SPDX-License-Identifier: MIT
// natterwall's host on a POSIX system: the file services, the calendar, the
// two streams, and the wall watched through its directory (inotify on
// Linux; elsewhere a look every second).
#pragma once

#include <string>

#include "platform/posix/posix_files.h"
#include "platform/posix/posix_link_host.h"
#include "platform/wall_host.h"

namespace platform::posix {

class PosixWallOutput : public WallOutput {
 public:
  void Line(std::string_view line) override;
  void ErrorLine(std::string_view line) override;
  // Standard output is a terminal, and TERM does not say it is a dumb one.
  bool ColourTerminal() override;
};

class PosixFileWatcher : public FileWatcher {
 public:
  PosixFileWatcher() = default;
  ~PosixFileWatcher() override;
  PosixFileWatcher(const PosixFileWatcher&) = delete;
  PosixFileWatcher& operator=(const PosixFileWatcher&) = delete;

  // Watches the file's directory for the file's name being written, made,
  // moved there or deleted; SIGTERM, SIGINT and SIGHUP
  // ask for a stop from then on.
  FileError Watch(const std::string& path) override;
  // Sleeps in poll() on the watch and the signal pipe.
  Event Wait(double timeoutSeconds) override;

 private:
  bool Matters();  // reads the waiting events: one names the file

  int fd_ = -1;
  std::string name_;  // the file's name in its directory
};

class PosixWallHost : public WallHostBinding {
 public:
  WallHost& host() override { return host_; }

 private:
  PosixFileSystem files_;
  PosixCalendar calendar_;
  PosixWallOutput output_;
  PosixFileWatcher watcher_;
  WallHost host_{files_, calendar_, output_, watcher_};
};

}  // namespace platform::posix
