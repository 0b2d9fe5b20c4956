// SPDX-License-Identifier: MIT
// The descriptors that the waiter sleeps on: the sysop's keyboard, the
// caller's line and the signal pipe register here. The registry also keeps
// what the last wait found on each of them, so that a line can take its bytes
// without asking the kernel again, what the waiter read for a line while it
// slept in that line's read, and the lines whose output waits to be sent
// before the next wait.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
  // The most a line reads at once, and so the most the waiter reads for it.
  static constexpr std::size_t kReadAheadChunk = 512;

  // Wake the waiter when `fd` is readable or hung up.
  void Watch(int fd) {
    ++changes_;
    if (std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
  }
  void Unwatch(int fd) {
    ++changes_;
    fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
    if (fd == readerFd_) {
      readerFd_ = -1;
      readAhead_.clear();
    }
  }
  const std::vector<int>& Descriptors() const { return fds_; }
  // Counts every Watch and Unwatch: a waiter that keeps the descriptors
  // between waits takes them again when this moved, even when the numbers
  // are the same (a descriptor closed and its number given to a new one).
  std::uint64_t Changes() const { return changes_; }

  // A watched line whose descriptor the waiter may read itself: while that
  // line and the signal pipe are all there is to watch, a long wait sleeps in
  // the line's read, one system call where poll() and a read take two. What
  // the read brought waits here for the line.
  void LetWaiterRead(int fd) {
    ++changes_;
    readerFd_ = fd;
  }
  int WaiterReadFd() const { return readerFd_; }
  void KeepReadAhead(std::string_view bytes) { readAhead_.append(bytes); }
  // What the waiter read for `fd` and no line has taken yet, where it lies:
  // empty when it holds none.
  std::string_view ReadAhead(int fd) const {
    return fd == readerFd_ ? std::string_view(readAhead_) : std::string_view();
  }
  // The first `count` bytes of the read-ahead, taken.
  void DropReadAhead(std::size_t count) {
    if (count >= readAhead_.size()) {
      readAhead_.clear();
    } else {
      readAhead_.erase(0, count);
    }
  }
  // Moves up to `size` bytes that the waiter read for `fd` to `bytes`: 0 when
  // it holds none.
  std::size_t TakeReadAhead(int fd, char* bytes, std::size_t size) {
    const std::string_view ahead = ReadAhead(fd).substr(0, size);
    std::memcpy(bytes, ahead.data(), ahead.size());
    DropReadAhead(ahead.size());
    return ahead.size();
  }
  bool HoldsReadAhead() const { return !readAhead_.empty(); }
  bool HoldsReadAhead(int fd) const { return fd == readerFd_ && !readAhead_.empty(); }

  // Lines whose queued output must go out before every wait and at the end.
  void HoldOutput(QueuedOutput& output) { outputs_.push_back(&output); }
  void DropOutput(QueuedOutput& output) {
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), &output), outputs_.end());
  }
  void SendQueuedOutput() {
    for (QueuedOutput* output : outputs_) output->SendQueued();
  }

  // The waiter's entries: what it watches, and after each wait what that wait
  // found, descriptor by descriptor. The waiter keeps them here from wait to
  // wait (a registry has one waiter) and puts them together again only when
  // what it watches changed.
  std::vector<pollfd>& WaitEntries() { return lastWait_; }
  // A wait has ended and filled in the entries.
  void RecordWait() { ++waits_; }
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
  int readerFd_ = -1;
  std::string readAhead_;
  std::vector<QueuedOutput*> outputs_;
  std::vector<pollfd> lastWait_;
  std::uint64_t waits_ = 0;
  std::uint64_t changes_ = 0;
  bool waiter_ = false;
};

}  // namespace platform::posix
