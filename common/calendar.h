// SPDX-License-Identifier: MIT
// Unix seconds as a date of the calendar, without the C library's time zone
// tables: the wall link dates its messages by it, the wall tool its feed.
#pragma once

#include <cstdint>

// A moment of the calendar, in UTC.
struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The moment `unixSeconds` after 1970-01-01 00:00 UTC (before it when
// negative), in the proleptic Gregorian calendar.
CalendarTime CalendarOf(std::int64_t unixSeconds);
