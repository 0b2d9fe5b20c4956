#include "platform/posix/posix_waiter.h"

#include <poll.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/epoll.h>
#include <sys/timerfd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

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
  return static_cast<int>(std::ceil(std::min(seconds, kLongestWait) * 1000));
}

// From this long on a wait ends on the alarm rather than on poll()'s own
// timeout. A timeout is a kernel timer started and stopped on every wait,
// which for a caller typing is every key; the alarm, set once for the idle
// deadline, rings once unless the deadline comes nearer.
constexpr double kAlarmFrom = 1;

}  // namespace

PosixWaiter::~PosixWaiter() {
  if (alarm_ >= 0) close(alarm_);
#if defined(__linux__)
  if (epoll_ >= 0) close(epoll_);
#endif
}

int PosixWaiter::TimeoutFor(double seconds) {
  if (!(seconds >= kAlarmFrom)) return TimeoutMilliseconds(seconds);
  const double deadline = MonotonicSeconds() + std::min(seconds, kLongestWait);
  // An alarm that rings by the deadline ends this wait as well (early, which
  // the loop around it allows: it waits again); one set later is brought
  // forward.
  if (alarmAt_ >= 0 && alarmAt_ <= deadline) return -1;
  return SetAlarm(deadline) ? -1 : TimeoutMilliseconds(seconds);
}

// Sets the alarm to ring at monotonic second `at`; false where the host has
// no timer descriptor (the wait then keeps poll()'s own timeout).
bool PosixWaiter::SetAlarm(double at) {
#if defined(__linux__)
  if (alarm_ < 0) alarm_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (alarm_ < 0) return false;
  const double whole = std::floor(at);
  itimerspec ring{};
  ring.it_value.tv_sec = static_cast<time_t>(whole);
  ring.it_value.tv_nsec = static_cast<long>((at - whole) * 1e9);
  if (timerfd_settime(alarm_, TFD_TIMER_ABSTIME, &ring, nullptr) != 0) return false;
  alarmAt_ = at;
  return true;
#else
  (void)at;
  return false;
#endif
}

#if defined(__linux__)
bool PosixWaiter::Register(const std::vector<pollfd>& entries) {
  registered_.clear();
  for (const pollfd& entry : entries) registered_.push_back(entry.fd);
  registeredChanges_ = registry_.Changes();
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
  const bool same = entries.size() == registered_.size() &&
                    std::equal(entries.begin(), entries.end(), registered_.begin(),
                               [](const pollfd& entry, int fd) { return entry.fd == fd; });
  if (!same || registeredChanges_ != registry_.Changes()) refused_ = !Register(entries);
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
#else
bool PosixWaiter::EpollWait(std::vector<pollfd>&, int) { return false; }
#endif

void PosixWaiter::WaitForInput(double seconds) {
  // What the door has sent goes out before it sleeps.
  registry_.SendQueuedOutput();
  // A key to take, or a terminal that has gone: nothing to wait for.
  if (keyboard_.KeyWaiting() || keyboard_.Gone()) return;
  std::vector<pollfd>& entries = entries_;
  entries.clear();
  for (int fd : registry_.Descriptors()) entries.push_back({fd, POLLIN, 0});
  const int keys = keyboard_.Descriptor();
  const std::size_t keysAt = entries.size();
  if (keys >= 0) entries.push_back({keys, POLLIN, 0});
  const int timeout = TimeoutFor(std::min(seconds, keyboard_.SecondsUntilKeyDue()));
  // The alarm stays among the descriptors once made: it is readable only
  // once it has rung, and never while it is not set.
  const std::size_t alarmAt = entries.size();
  if (alarm_ >= 0) entries.push_back({alarm_, POLLIN, 0});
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
  // never sends.
  if (!(clockDriven && EpollWait(entries, timeout)) &&
      poll(entries.data(), entries.size(), timeout) < 0) {
    for (pollfd& entry : entries) entry.revents = 0;
  }
  // The alarm rang: the wait is over, and the next long one sets it again.
  if (alarmAt < entries.size() && (entries[alarmAt].revents & POLLIN)) {
    std::uint64_t rings = 0;
    [[maybe_unused]] const ssize_t got = read(alarm_, &rings, sizeof rings);
    alarmAt_ = -1;
  }
  registry_.RecordWait(entries);
  if (keys >= 0) {
    keyboard_.AfterWait(entries[keysAt].revents);
    if (entries[keysAt].revents & (POLLHUP | POLLERR | POLLNVAL)) keyboard_.HungUp();
  }
  if (registry_.LastEvents(SignalPipe()) & POLLIN) DrainSignalPipe();
}

bool PosixWaiter::StopRequested() {
  return StopSignalled() || HangUpSignalled() || keyboard_.Gone();
}

}  // namespace platform::posix
