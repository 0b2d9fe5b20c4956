// The descriptors that the waiter sleeps on: the sysop's keyboard, the
// caller's line and the signal pipe register here. The registry also keeps
// what the last wait found on each of them, so that a line can take its bytes
// without asking the kernel again, and the lines whose output waits to be
// sent before the next wait.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::posix {

// A line that keeps what the program sends and sends it in one go.
class QueuedOutput {
 public:
  // Sends what is queued, waiting while the line is full.
  virtual void SendQueued() = 0;

 protected:
  ~QueuedOutput() = default;
};

class PollRegistry {
 public:
  // Wake the waiter when `fd` is readable or hung up.
  void Watch(int fd) {
    ++changes_;
    if (std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
  }
  void Unwatch(int fd) {
    ++changes_;
    fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
  }
  const std::vector<int>& Descriptors() const { return fds_; }
  // Counts every Watch and Unwatch: a waiter that keeps the descriptors
  // between waits takes them again when this moved, even when the numbers
  // are the same (a descriptor closed and its number given to a new one).
  std::uint64_t Changes() const { return changes_; }

  // Lines whose queued output must go out before every wait and at the end.
  void HoldOutput(QueuedOutput& output) { outputs_.push_back(&output); }
  void DropOutput(QueuedOutput& output) {
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
  }
  void SendQueuedOutput() {
    for (QueuedOutput* output : outputs_) output->SendQueued();
  }

  // What the waiter's last poll() found, descriptor by descriptor.
  void RecordWait(const std::vector<pollfd>& entries) {
    ++waits_;
    lastWait_ = entries;
  }
  // How many waits have ended so far.
  std::uint64_t Waits() const { return waits_; }
  // A program that sleeps only in the waiter: then nothing on a line changes
  // what the program acts on between a wait or a write and the next. A line
  // used without the waiter (a test, a tool) is looked at by time alone.
  void AttachWaiter() { waiter_ = true; }
  bool HasWaiter() const { return waiter_; }
  // The events the last wait found on `fd` (0 when it found none or did not
  // watch it).
  short LastEvents(int fd) const {
    for (const pollfd& entry : lastWait_) {
      if (entry.fd == fd) return entry.revents;
    }
    return 0;
  }

 private:
  std::vector<int> fds_;
  std::vector<QueuedOutput*> outputs_;
  std::vector<pollfd> lastWait_;
  std::uint64_t waits_ = 0;
  std::uint64_t changes_ = 0;
  bool waiter_ = false;
};

}  // namespace platform::posix
