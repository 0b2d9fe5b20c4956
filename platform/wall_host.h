// SPDX-License-Identifier: MIT
// The host services natterwall uses besides the file services: the calendar
// for the feed's times, the two output streams (and whether standard output
// is a terminal that shows colours), and a watch on the wall file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/link_host.h"

namespace platform {

// Standard output and standard error, one line at a time.
class WallOutput : public Output {
 public:
  // True when standard output is a terminal that shows colours given as
  // ANSI SGR sequences in UTF-8 text; false for a pipe or a file.
  virtual bool ColourTerminal() = 0;
};

// Waits for a file to change, without using the processor meanwhile.
class FileWatcher {
 public:
  enum class Event {
    kChanged,  // the file may have changed (or was made, or replaced)
    kStopped,  // the program was asked to stop (SIGTERM, SIGINT, Ctrl-C)
  };
  virtual ~FileWatcher() = default;
  // Starts watching the file `path` (through its directory, so that a file
  // made, replaced or renamed there is seen too); from then on Wait also
  // ends on a stop request. The failure when it cannot be watched.
  virtual FileError Watch(const std::string& path) = 0;
  // Returns once the watched file may have changed since the last call, a
  // stop was asked for (a stop wins), or `timeoutSeconds` passed (negative:
  // no limit); the end of the wait also counts as kChanged. Returning with no
  // change is allowed: the caller compares what it reads.
  virtual Event Wait(double timeoutSeconds) = 0;
};

struct WallHost {
  FileSystem& files;
  Calendar& calendar;
  WallOutput& output;
  FileWatcher& watcher;
};

// natterwall's real host, owned: the binding of the operating system this
// build is for.
class WallHostBinding {
 public:
  virtual ~WallHostBinding() = default;
  virtual WallHost& host() = 0;
};

std::unique_ptr<WallHostBinding> MakeWallHost();

}  // namespace platform
