// SPDX-License-Identifier: MIT
#include "platform/posix/kernel_timer.h"

#if defined(__linux__)
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace platform::posix {

#if defined(__linux__)
namespace {

// The kernel's calls take the library's own sigevent and itimerspec where
// time_t is a long, as the kernel has it; elsewhere there are no such timers.
constexpr bool kKernelTimers = sizeof(time_t) == sizeof(long);

// Of a moment or a span, never below zero (a cast, not floor(): the door
// then needs nothing of the maths library).
timespec AsTimespec(double seconds) {
  if (!(seconds > 0)) return {};
  timespec at{};
  at.tv_sec = static_cast<time_t>(seconds);
  at.tv_nsec = static_cast<long>((seconds - static_cast<double>(at.tv_sec)) * 1e9);
  return at;
}

}  // namespace

int MakeKernelTimer(int signalNumber, bool thisThread) {
  if (!kKernelTimers) return -1;
  sigevent ring{};
  ring.sigev_notify = SIGEV_SIGNAL;
  ring.sigev_signo = signalNumber;
  if (thisThread) {
    ring.sigev_notify = SIGEV_THREAD_ID;
    ring._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  }
  int id = -1;
  if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &ring, &id) != 0) return -1;
  return id;
}

bool SetKernelTimer(int timer, double at, double every) {
  itimerspec when{};
  when.it_value = AsTimespec(at);
  when.it_interval = AsTimespec(every);
  return syscall(SYS_timer_settime, timer, TIMER_ABSTIME, &when, nullptr) == 0;
}

void DeleteKernelTimer(int timer) { syscall(SYS_timer_delete, timer); }
#else
int MakeKernelTimer(int, bool) { return -1; }
bool SetKernelTimer(int, double, double) { return false; }
void DeleteKernelTimer(int) {}
#endif

}  // namespace platform::posix
