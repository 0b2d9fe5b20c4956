// SPDX-License-Identifier: MIT
// The handles that the waiter sleeps on: the caller's line registers its
// event here (a socket's network events, a port's line events, the reader of
// a pipe). Handles are kept as void*, so that this header needs no Windows
// header. The registry also keeps the lines whose output waits to be sent
// before the next wait.
#pragma once

#include <algorithm>
#include <vector>

namespace platform::windows {

// A line that keeps what the program sends and sends it in one go.
class QueuedOutput {
 public:
  // Sends what is queued, waiting while the line is full.
  virtual void SendQueued() = 0;

 protected:
  ~QueuedOutput() = default;
};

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

  // Lines whose queued output must go out before every wait and at the end.
  void HoldOutput(QueuedOutput& output) { outputs_.push_back(&output); }
  void DropOutput(QueuedOutput& output) {
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
  }
  void SendQueuedOutput() {
    for (QueuedOutput* output : outputs_) output->SendQueued();
  }

 private:
  std::vector<void*> handles_;
  std::vector<QueuedOutput*> outputs_;
};

}  // namespace platform::windows
