// SPDX-License-Identifier: MIT
#include "platform/posix/posix_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/epoll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/posix/kernel_timer.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

// The longest single sleep; the caller's loop simply looks again after it.
constexpr double kLongestWait = 86400;

// Rounded up, so that a wait for a moment a fraction of a millisecond away
// does not wake just before it and spin through the remainder.
int TimeoutMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  const double milliseconds = std::min(seconds, kLongestWait) * 1000;
  const auto whole = static_cast<int>(milliseconds);  // a cast and a step, not ceil()
  return whole < milliseconds ? whole + 1 : whole;
}

// From this long on a wait ends on the alarm rather than on poll()'s own
// timeout. A timeout is a kernel timer started and stopped on every wait,
// which for a caller typing is every key; the alarm, set once for the idle
// deadline, rings once unless the deadline comes nearer.
constexpr double kAlarmFrom = 1;
// A deadline nearer than the alarm by no more than this leaves the alarm as
// it is, to ring that much late. The deadline of each wait moves by the
// microseconds the work before it took; bringing the alarm forward for them
// would cost a system call a key.
constexpr double kAlarmSlack = 0.01;


}  // namespace

PosixWaiter::~PosixWaiter() {
#if defined(__linux__)
  if (alarm_ >= 0) DeleteKernelTimer(alarm_);
  if (epoll_ >= 0) close(epoll_);
#endif
}

int PosixWaiter::TimeoutFor(double seconds) {
  if (!(seconds >= kAlarmFrom)) return TimeoutMilliseconds(seconds);
  const double deadline = MonotonicSeconds() + std::min(seconds, kLongestWait);
  // An alarm that rings by the deadline ends this wait as well (early, which
  // the loop around it allows: it waits again); one set later is brought
  // forward, unless it is only a moment later.
  if (alarmAt_ >= 0 && alarmAt_ <= deadline + kAlarmSlack) return -1;
  return SetAlarm(deadline) ? -1 : TimeoutMilliseconds(seconds);
}

// Sets the alarm to ring at monotonic second `at`; false where the host has
// no such timer (the wait then keeps poll()'s own timeout). It rings with a
// signal, whose handler wakes a poll() through the signal pipe and ends a
// sleep in a read.
bool PosixWaiter::SetAlarm(double at) {
#if defined(__linux__)
  if (alarm_ < 0) alarm_ = MakeKernelTimer(AlarmSignal());
  if (alarm_ < 0) return false;
  if (!SetKernelTimer(alarm_, at)) return false;
  alarmAt_ = at;
  return true;
#else
  (void)at;
  return false;
#endif
}

#if defined(__linux__)
bool PosixWaiter::Register(const std::vector<pollfd>& entries) {
  registeredBuild_ = builds_;
  events_.resize(entries.size());
  // A new instance rather than the old one changed: a descriptor closed since
  // leaves nothing of itself behind, even one whose file is still open
  // elsewhere.
  if (epoll_ >= 0) close(epoll_);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  for (const pollfd& entry : entries) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = entry.fd;
    // The same descriptor twice (the keyboard on the caller's line) is
    // handed over once.
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, entry.fd, &event) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool PosixWaiter::EpollWait(std::vector<pollfd>& entries, int timeout) {
  if (registeredBuild_ != builds_) refused_ = !Register(entries);
  if (refused_ || entries.empty()) return false;
  const int found = epoll_wait(epoll_, events_.data(), static_cast<int>(events_.size()), timeout);
  for (pollfd& entry : entries) entry.revents = 0;
  for (int i = 0; i < found; ++i) {
    const epoll_event& event = events_[static_cast<std::size_t>(i)];
    // epoll's event bits are poll()'s on Linux.
    for (pollfd& entry : entries) {
      if (entry.fd == event.data.fd) entry.revents = static_cast<short>(event.events);
    }
  }
  return true;
}

bool PosixWaiter::WaitInRead(std::vector<pollfd>& entries) {
  const int fd = registry_.WaiterReadFd();
  if (fd < 0 || entries.size() != 2) return false;
  pollfd* line = nullptr;
  pollfd* pipe = nullptr;
  for (pollfd& entry : entries) {
    if (entry.fd == fd) {
      line = &entry;
    } else if (entry.fd == SignalPipe()) {
      pipe = &entry;
    }
  }
  if (line == nullptr || pipe == nullptr) return false;
  // A descriptor in non-blocking mode would not sleep: it keeps poll().
  if (readerChanges_ != registry_.Changes()) {
    readerChanges_ = registry_.Changes();
    readerFlags_ = fcntl(fd, F_GETFL);
  }
  if (readerFlags_ < 0 || (readerFlags_ & O_NONBLOCK)) return false;
  line->revents = 0;
  pipe->revents = 0;
  // Bytes the line has not taken yet: nothing to wait for.
  if (registry_.HoldsReadAhead()) {
    line->revents = POLLIN;
    return true;
  }
  char chunk[PollRegistry::kReadAheadChunk];
  ssize_t count = -1;
  int error = EINTR;
  const unsigned before = wakesSeen_;
  ArmReadWake(fd, readerFlags_);
  // A signal since the last wait began may have left its wake in the pipe,
  // and one since the read was armed has made the descriptor non-blocking:
  // either way the read does not sleep.
  if (WakeCount() == before) {
    count = read(fd, chunk, sizeof chunk);
    error = errno;
  }
  DisarmReadWake();
  // Every handler that saw the read armed has run by now and counted itself.
  wakesSeen_ = WakeCount();
  if (wakesSeen_ != before) {
    fcntl(fd, F_SETFL, readerFlags_);  // blocking again, as the BBS gave it
    pipe->revents = POLLIN;
  }
  if (count > 0) {
    registry_.KeepReadAhead(std::string_view(chunk, static_cast<std::size_t>(count)));
    line->revents = POLLIN;
  } else if (count == 0) {
    line->revents = POLLHUP;  // the end of input: the caller is gone
  } else if (error == EAGAIN && wakesSeen_ == before) {
    // Made non-blocking by someone else since its flags were asked.
    readerFlags_ |= O_NONBLOCK;
    return false;
  } else if (error != EINTR && error != EAGAIN) {
    line->revents = POLLERR;
  }
  return true;
}
#else
bool PosixWaiter::EpollWait(std::vector<pollfd>&, int) { return false; }
bool PosixWaiter::WaitInRead(std::vector<pollfd>&) { return false; }
#endif

void PosixWaiter::BuildEntries(std::vector<pollfd>& entries, int keys) {
  entries.clear();
  for (int fd : registry_.Descriptors()) entries.push_back({fd, POLLIN, 0});
  if (keys >= 0) entries.push_back({keys, POLLIN, 0});
  builtChanges_ = registry_.Changes();
  builtKeys_ = keys;
  ++builds_;
}

void PosixWaiter::WaitForInput(double seconds) {
  // What the door has sent goes out before it sleeps.
  registry_.SendQueuedOutput();
  // A key to take, or a terminal that has gone: nothing to wait for.
  if (keyboard_.KeyWaiting() || keyboard_.Gone()) return;
  // The registered descriptors and then the keyboard's, as the last wait had
  // them unless one of them changed since.
  std::vector<pollfd>& entries = registry_.WaitEntries();
  const int keys = keyboard_.Descriptor();
  if (builtChanges_ != registry_.Changes() || builtKeys_ != keys) BuildEntries(entries, keys);
  const int timeout = TimeoutFor(std::min(seconds, keyboard_.SecondsUntilKeyDue()));
  // A wait of less than a second belongs to a loop that wakes on the clock
  // (the menu marker's colour steps), again and again on the same
  // descriptors: those waits go to the epoll instance, which was handed the
  // descriptors once, where poll() would hand them over and take them back
  // each time. A wait that ends on input costs poll() no more than epoll, so
  // the rest stay with poll(), and a visit that only ever waits for keys
  // never makes the instance.
  const bool clockDriven = timeout > 0;
  // A hang-up or an error counts as something that happened, like input: the
  // caller's loop finds out what it was. The sysop's terminal hung up is the
  // end of the program, as a SIGHUP would be, which a shell that ignores HUP
  // never sends. A long wait with no keyboard to watch sleeps in the
  // caller's read where it can.
  if (!(timeout < 0 && keys < 0 && WaitInRead(entries))) {
    wakesSeen_ = WakeCount();
    if (!(clockDriven && EpollWait(entries, timeout)) &&
        poll(entries.data(), entries.size(), timeout) < 0) {
      for (pollfd& entry : entries) entry.revents = 0;
    }
  }
#if defined(__linux__)
  // The alarm rang: the wait is over, and the next long one sets it again.
  if (TakeAlarmSignal()) alarmAt_ = -1;
#endif
  registry_.RecordWait();
  if (keys >= 0) {
    const short found = entries.back().revents;
    keyboard_.AfterWait(found);
    if (found & (POLLHUP | POLLERR | POLLNVAL)) keyboard_.HungUp();
  }
  if (registry_.LastEvents(SignalPipe()) & POLLIN) DrainSignalPipe();
}

bool PosixWaiter::StopRequested() {
  return StopSignalled() || HangUpSignalled() || keyboard_.Gone();
}

}  // namespace platform::posix
