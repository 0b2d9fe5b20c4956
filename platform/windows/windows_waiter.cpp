// SPDX-License-Identifier: MIT
#include "platform/windows/windows_waiter.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/windows/console_control.h"

namespace platform::windows {

namespace {

// The longest single sleep; the caller's loop simply looks again after it.
constexpr double kLongestWait = 86400;

// Rounded up, so that a wait for a moment a fraction of a millisecond away
// does not wake just before it and spin through the remainder.
DWORD TimeoutMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<DWORD>(std::ceil(std::min(seconds, kLongestWait) * 1000));
}

}  // namespace

void WindowsWaiter::WaitForInput(double seconds) {
  registry_.SendQueuedOutput();
  if (keyboard_.KeyWaiting()) return;
  std::vector<HANDLE> handles(registry_.Handles().begin(), registry_.Handles().end());
  if (HANDLE stop = StopEvent()) handles.push_back(stop);
  if (HANDLE input = keyboard_.Handle()) handles.push_back(input);
  const DWORD timeout = TimeoutMilliseconds(seconds);
  if (handles.empty()) {
    Sleep(timeout);
    return;
  }
  const DWORD count =
      static_cast<DWORD>(std::min<std::size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS));
  WaitForMultipleObjects(count, handles.data(), FALSE, timeout);
}

bool WindowsWaiter::StopRequested() {
  return StopSignalled();
}

}  // namespace platform::windows
