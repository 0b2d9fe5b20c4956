// The descriptors that the waiter sleeps on: the sysop's keyboard, the
// caller's line and the signal pipe register here.
#pragma once

#include <algorithm>
#include <vector>

namespace platform::posix {

class PollRegistry {
 public:
  // Wake the waiter when `fd` is readable or hung up.
  void Watch(int fd) {
    if (std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
  }
  void Unwatch(int fd) { fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end()); }
  const std::vector<int>& Descriptors() const { return fds_; }

 private:
  std::vector<int> fds_;
};

}  // namespace platform::posix
