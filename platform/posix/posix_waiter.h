// SPDX-License-Identifier: MIT
// Sleeping between the passes of a polling loop: one wait over the caller's
// line, the sysop's keyboard and the signal pipe, so an idle program costs
// nothing. A wait is a poll(), except a short timed one on Linux: a loop that
// wakes on the clock waits on an epoll instance that was handed the
// descriptors once, rather than have poll() hand them over and take them back
// on every pass (a descriptor that epoll does not take, a plain file, keeps
// those waits on poll()). A long wait (the two idle minutes of a visit) ends
// on an alarm of its own, a timer that rings with a signal, set once and left
// set from key to key. And a long wait that has only the caller's line and the
// signals to watch sleeps in the line's read itself, which a signal (the
// alarm's among them) ends: one system call a key where poll() and a read
// take two.
#pragma once

#include <poll.h>
#if defined(__linux__)
#include <sys/epoll.h>
#endif

#include <cstdint>
#include <vector>

#include "platform/posix/poll_registry.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/signals.h"
#include "platform/waiter.h"

namespace platform::posix {

class PosixWaiter : public Waiter {
 public:
  PosixWaiter(PollRegistry& registry, PosixKeyboard& keyboard)
      : registry_(registry), keyboard_(keyboard), wakesSeen_(WakeCount()) {
    registry_.AttachWaiter();
  }
  ~PosixWaiter() override;
  PosixWaiter(const PosixWaiter&) = delete;
  PosixWaiter& operator=(const PosixWaiter&) = delete;

  // Sleeps until a registered descriptor or the keyboard is readable or hung
  // up, a signal arrives, a lone Esc becomes a key, or `seconds` pass. Returns
  // at once when a key is already decoded.
  void WaitForInput(double seconds) override;
  // SIGTERM or SIGINT; and SIGHUP, or the sysop's terminal found hung up or
  // unreadable, since the terminal or the line is gone.
  bool StopRequested() override;

 private:
  // The poll() timeout for a wait of `seconds`: -1 when the alarm ends it.
  int TimeoutFor(double seconds);
  bool SetAlarm(double at);
  // Puts the registry's wait entries together again: its descriptors, then
  // the keyboard's `keys` (when there is one). Only after a change.
  [[gnu::cold]] void BuildEntries(std::vector<pollfd>& entries, int keys);
  // Sleeps on `entries` as poll() would, filling in their revents; false
  // where epoll cannot take them (then poll() does).
  bool EpollWait(std::vector<pollfd>& entries, int timeout);
  // Hands the descriptors of `entries` to a new epoll instance: false when
  // one of them is refused. Out of the way of the waits, which seldom need it.
  [[gnu::cold]] bool Register(const std::vector<pollfd>& entries);
  // Sleeps in a read of the line the registry lets the waiter read, when that
  // line and the signal pipe are all of `entries`, filling in their revents as
  // poll() would; false where it cannot (something else to watch, a
  // non-blocking descriptor), and poll() waits instead.
  bool WaitInRead(std::vector<pollfd>& entries);

  PollRegistry& registry_;
  PosixKeyboard& keyboard_;
  // What the registry's wait entries were built for: its changes and the
  // keyboard's descriptor, and how many times they were built.
  std::uint64_t builtChanges_ = ~std::uint64_t{0};
  int builtKeys_ = -1;
  std::uint64_t builds_ = 0;
  double alarmAt_ = -1;          // the monotonic second the alarm rings at; -1 when not set
  // The signal count when the last wait began to look: one that moved since
  // may have a wake the pipe holds for the next wait. Signals from before the
  // waiter was made are not its to see: the program's loop looks at the flags
  // they set before it waits.
  unsigned wakesSeen_;
#if defined(__linux__)
  int alarm_ = -1;               // the kernel's timer id, made at the first long wait
  // The file status flags of the line the waiter may read, asked again
  // whenever the registry changed; -1 when they could not be asked.
  int readerFlags_ = -1;
  std::uint64_t readerChanges_ = ~std::uint64_t{0};
  int epoll_ = -1;                     // holds the descriptors of the entries of one build
  std::uint64_t registeredBuild_ = 0;  // that build (0: none yet)
  bool refused_ = false;               // epoll refused one of them
  std::vector<epoll_event> events_;
#endif
};

}  // namespace platform::posix
