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
  if (keyboard_.KeyWaiting()) return;
  std::vector<pollfd> entries;
  for (int fd : registry_.Descriptors()) entries.push_back({fd, POLLIN, 0});
  if (keyboard_.Descriptor() >= 0) entries.push_back({keyboard_.Descriptor(), POLLIN, 0});
  const double limit = std::min(seconds, keyboard_.SecondsUntilKeyDue());
  // A hang-up or an error counts as something that happened, like input: the
  // caller's loop finds out what it was.
  if (poll(entries.data(), entries.size(), TimeoutMilliseconds(limit)) < 0) {
    for (pollfd& entry : entries) entry.revents = 0;
  }
  registry_.RecordWait(entries);
  if (keyboard_.Descriptor() >= 0) keyboard_.AfterWait(entries.back().revents);
  if (registry_.LastEvents(SignalPipe()) & POLLIN) DrainSignalPipe();
}

bool PosixWaiter::StopRequested() { return StopSignalled() || HangUpSignalled(); }

}  // namespace platform::posix
