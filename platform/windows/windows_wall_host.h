// SPDX-License-Identifier: MIT
// natterwall's host on Windows: the file services, the calendar, the two
// streams (UTF-8 text written as such to a console), and the wall watched
// with the directory's change notifications.
#pragma once

#include <string>

#include "platform/wall_host.h"
#include "platform/windows/windows_files.h"

namespace platform::windows {

class WindowsCalendar : public Calendar {
 public:
  std::int64_t UnixSeconds() override;
};

class WindowsWallOutput : public WallOutput {
 public:
  // To a console, the UTF-8 line as its characters (WriteConsoleW); to a
  // file or a pipe, its bytes. Lines end at CR LF.
  void Line(std::string_view line) override;
  void ErrorLine(std::string_view line) override;
  // Standard output is a console that takes virtual-terminal sequences.
  bool ColourTerminal() override;
};

class WindowsFileWatcher : public FileWatcher {
 public:
  WindowsFileWatcher() = default;
  ~WindowsFileWatcher() override;
  WindowsFileWatcher(const WindowsFileWatcher&) = delete;
  WindowsFileWatcher& operator=(const WindowsFileWatcher&) = delete;

  // A change notification on the file's directory (a file written, made,
  // renamed or deleted there); Ctrl-C, Ctrl-Break and the console closing
  // ask for a stop from then on.
  FileError Watch(const std::string& path) override;
  // Waits on the notification and the stop event together.
  Event Wait(double timeoutSeconds) override;

 private:
  void* change_ = nullptr;  // the notification's handle
};

class WindowsWallHost : public WallHostBinding {
 public:
  WallHost& host() override { return host_; }

 private:
  WindowsFileSystem files_;
  WindowsCalendar calendar_;
  WindowsWallOutput output_;
  WindowsFileWatcher watcher_;
  WallHost host_{files_, calendar_, output_, watcher_};
};

}  // namespace platform::windows
