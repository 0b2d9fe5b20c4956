// SPDX-License-Identifier: MIT
#include "tests/fakes/fake_wall_host.h"

namespace fakes {

// Plays scripted changes to a waiting caller; the timeout is recorded before the script is
// checked, so a wait answered kStopped counts too.
platform::FileError FakeFileWatcher::Watch(const std::string& path) {
  watched = path;
  return failure;
}

platform::FileWatcher::Event FakeFileWatcher::Wait(double timeoutSeconds) {
  timeouts.push_back(timeoutSeconds);
  if (next_ >= script.size()) return Event::kStopped;
  script[next_++]();
  return Event::kChanged;
}

}  // namespace fakes
