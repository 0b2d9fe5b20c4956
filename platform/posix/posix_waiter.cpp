#include "platform/posix/posix_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

}  // namespace

void PosixWaiter::WaitForInput(double seconds) {
  // What the door has sent goes out before it sleeps.
  registry_.SendQueuedOutput();
  // A key to take, or a terminal that has gone: nothing to wait for.
  if (keyboard_.KeyWaiting() || keyboard_.Gone()) return;
  std::vector<pollfd>& entries = entries_;
  entries.clear();
  for (int fd : registry_.Descriptors()) entries.push_back({fd, POLLIN, 0});
  const int keys = keyboard_.Descriptor();
  if (keys >= 0) entries.push_back({keys, POLLIN, 0});
  const double limit = std::min(seconds, keyboard_.SecondsUntilKeyDue());
  // A hang-up or an error counts as something that happened, like input: the
  // caller's loop finds out what it was. The sysop's terminal hung up is the
  // end of the program, as a SIGHUP would be, which a shell that ignores HUP
  // never sends.
  if (poll(entries.data(), entries.size(), TimeoutMilliseconds(limit)) < 0) {
    for (pollfd& entry : entries) entry.revents = 0;
  }
  registry_.RecordWait(entries);
  if (keys >= 0) {
    keyboard_.AfterWait(entries.back().revents);
    if (entries.back().revents & (POLLHUP | POLLERR | POLLNVAL)) keyboard_.HungUp();
  }
  if (registry_.LastEvents(SignalPipe()) & POLLIN) DrainSignalPipe();
}

bool PosixWaiter::StopRequested() {
  return StopSignalled() || HangUpSignalled() || keyboard_.Gone();
}

}  // namespace platform::posix
