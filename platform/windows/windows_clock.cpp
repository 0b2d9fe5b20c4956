#include "platform/windows/windows_clock.h"

#include <windows.h>

namespace platform::windows {

double MonotonicSeconds() {
  static const double frequency = [] {
    LARGE_INTEGER counts{};
    QueryPerformanceFrequency(&counts);
    return static_cast<double>(counts.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

double WindowsClock::TimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  const int wholeSeconds = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
  return wholeSeconds + local.wMilliseconds / 1000.0;
}

double WindowsClock::Monotonic() {
  return MonotonicSeconds();
}

}  // namespace platform::windows
