// SPDX-License-Identifier: MIT
#include "platform/windows/windows_clock.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace platform::windows {

double MonotonicSeconds() {
  // The tick rate is fixed while the system runs, so the first call asks for it and later calls
  // reuse it.
  static const double frequency = [] {
    LARGE_INTEGER counts{};
    QueryPerformanceFrequency(&counts);
    return static_cast<double>(counts.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Counts from an arbitrary start, so only the difference between two results means anything.
  return static_cast<double>(now.QuadPart) / frequency;
}

double WindowsClock::TimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  // 13:05:09 gives 46800 + 300 + 9 = 47109.
  const int wholeSeconds = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
  return wholeSeconds + local.wMilliseconds / 1000.0;
}

std::string WindowsClock::LocalTimestamp() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  // The bias is what is added to local time to give UTC, in minutes.
  long bias = zone.Bias;
  // A zone without daylight saving matches neither test and keeps the plain bias. In summer, -60
  // with a daylight bias of -60 gives -120, written as +02:00.
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  const long offset = -bias;
  // The sign is printed apart, because a negative offset would put a minus in both fields: -210
  // becomes -03:30.
  const long magnitude = offset < 0 ? -offset : offset;
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02ld:%02ld",
                static_cast<unsigned>(local.wYear), static_cast<unsigned>(local.wMonth),
                static_cast<unsigned>(local.wDay), static_cast<unsigned>(local.wHour),
                static_cast<unsigned>(local.wMinute), static_cast<unsigned>(local.wSecond),
                offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

double WindowsClock::Monotonic() {
  return MonotonicSeconds();
}

}  // namespace platform::windows
