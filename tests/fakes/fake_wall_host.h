// SPDX-License-Identifier: MIT
// The test binding of natterwall's host: the fake files and calendar, the two
// streams kept as lines, and a watch that plays a script of changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wall_host.h"
#include "tests/fakes/fake_link_host.h"

namespace fakes {

class FakeWallOutput : public platform::WallOutput {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  bool colour = false;  // standard output is a colour terminal
  void Line(std::string_view line) override { lines.emplace_back(line); }
  void ErrorLine(std::string_view line) override { errors.emplace_back(line); }
  bool ColourTerminal() override { return colour; }
};

// Each Wait runs the next step of `script` (a change made by a test) and
// says kChanged; once the script is done, Wait says kStopped.
class FakeFileWatcher : public platform::FileWatcher {
 public:
  std::vector<std::function<void()>> script;
  std::string watched;                                       // the path Watch was given
  platform::FileError failure = platform::FileError::kNone;  // what Watch answers
  std::vector<double> timeouts;                              // each Wait's timeout, in order
  platform::FileError Watch(const std::string& path) override;
  Event Wait(double timeoutSeconds) override;

 private:
  std::size_t next_ = 0;
};

struct FakeWallHost {
  FakeFileSystem files;
  FakeCalendar calendar;
  FakeWallOutput output;
  FakeFileWatcher watcher;
  platform::WallHost host{files, calendar, output, watcher};
};

}  // namespace fakes
