// The handles that the waiter sleeps on: the caller's line registers its
// event here (a socket's network events, a port's line events, the reader of
// a pipe). Handles are kept as void*, so that this header needs no Windows
// header.
#pragma once

#include <algorithm>
#include <vector>

namespace platform::windows {

class HandleRegistry {
 public:
  // Wake the waiter when `handle` is signalled.
  void Watch(void* handle) {
    if (std::find(handles_.begin(), handles_.end(), handle) == handles_.end()) {
      handles_.push_back(handle);
    }
  }
  void Unwatch(void* handle) {
    handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
  }
  const std::vector<void*>& Handles() const { return handles_; }

 private:
  std::vector<void*> handles_;
};

}  // namespace platform::windows
