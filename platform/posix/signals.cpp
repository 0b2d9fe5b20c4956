// SPDX-License-Identifier: MIT
#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>

namespace platform::posix {

// A signal handler can reach only namespace-scope storage, and may only set
// lock-free flags and write to a descriptor: these flags are written by the
// handlers and read by the waiter and the serial line (the first two through
// signals.h). The program's other mutable global state is of the same kind,
// kept for the fatal-signal handler: the sysop's terminal modes and farewell
// (posix_terminal.cpp) and the caller's saved terminal settings
// (posix_line_connection.cpp). The logic above the host keeps none.
volatile std::sig_atomic_t stopFlag = 0;
volatile std::sig_atomic_t hangUpFlag = 0;

namespace {

volatile std::sig_atomic_t resizeFlag = 0;
volatile std::sig_atomic_t wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;
std::atomic<unsigned> wakes{0};
std::atomic<EmergencyRestore> emergencyRestore{nullptr};
static_assert(std::atomic<EmergencyRestore>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in a signal handler");

#if defined(__linux__)
volatile std::sig_atomic_t alarmFlag = 0;
// The descriptor a read sleeps on, its flags and the thread that sleeps;
// -1 (and 0) while no read is armed.
std::atomic<int> readWakeFd{-1};
std::atomic<int> readWakeFlags{0};
std::atomic<pid_t> readWakeThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

pid_t ThisThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The thread's id asked for once: arming a read is part of every wait.
pid_t ThisThreadOnce() {
  thread_local const pid_t id = ThisThread();
  return id;
}

// Ends an armed read: the descriptor turns non-blocking, and a signal taken
// by another thread goes on to the sleeping one (whose handler then finds
// itself on the right thread and passes nothing on).
void EndArmedRead(int signalNumber) {
  const int fd = readWakeFd.load();
  if (fd < 0) return;
  fcntl(fd, F_SETFL, readWakeFlags.load() | O_NONBLOCK);
  const pid_t sleeper = readWakeThread.load();
  if (sleeper != 0 && sleeper != ThisThread()) {
    syscall(SYS_tgkill, static_cast<pid_t>(getpid()), sleeper, signalNumber);
  }
}
#endif

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Counted before anything else, so that a waiter which sees the count
// unchanged after it armed a read knows no handler has run since.
void WakeWaiter(int signalNumber) {
  const int savedErrno = errno;
  wakes.fetch_add(1);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
#if defined(__linux__)
  EndArmedRead(signalNumber);
#else
  (void)signalNumber;
#endif
  errno = savedErrno;
}

void OnStop(int signalNumber) {
  stopFlag = 1;
  WakeWaiter(signalNumber);
}

void OnHangUp(int signalNumber) {
  hangUpFlag = 1;
  WakeWaiter(signalNumber);
}

// A resize wakes the waiter; the display asks for the new size when it
// renders before the next wait, and only then.
void OnResize(int signalNumber) {
  resizeFlag = 1;
  WakeWaiter(signalNumber);
}

#if defined(__linux__)
void OnAlarm(int signalNumber) {
  alarmFlag = 1;
  WakeWaiter(signalNumber);
}
#endif

// The handler was installed one-shot, so raising the signal again ends the
// program with the signal's own default action (core dump included).
void OnFatal(int signalNumber) {
  if (EmergencyRestore restore = emergencyRestore.load()) restore();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void Handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: a sleeping poll() returns EINTR
  sigaction(signalNumber, &action, nullptr);
}

bool MakeWakePipe() {
  int ends[2];
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
#else
  if (pipe(ends) != 0) return false;
  for (int end : ends) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
#endif
  wakeRead = ends[0];
  wakeWrite = ends[1];
  return true;
}

bool InstallOnce() {
  MakeWakePipe();
  Handle(SIGTERM, OnStop, 0);
  Handle(SIGINT, OnStop, 0);
  Handle(SIGHUP, OnHangUp, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
#if defined(__linux__)
  // Restarted: a lock wait or a blocking write that the alarm meets goes on.
  Handle(AlarmSignal(), OnAlarm, SA_RESTART);
#endif
  Handle(SIGPIPE, SIG_IGN, 0);
  for (int signalNumber : kFatalSignals) Handle(signalNumber, OnFatal, SA_RESETHAND);
  return true;
}

}  // namespace

void InstallSignalHandlers() {
  [[maybe_unused]] static const bool installed = InstallOnce();
}

bool TakeResizeSignal() {
  if (resizeFlag == 0) return false;
  resizeFlag = 0;
  return true;
}

int SignalPipe() { return wakeRead; }

void DrainSignalPipe() {
  if (wakeRead < 0) return;
  char bytes[64];
  while (read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

unsigned WakeCount() { return wakes.load(); }

#if defined(__linux__)
int AlarmSignal() { return SIGRTMIN; }

bool TakeAlarmSignal() {
  if (alarmFlag == 0) return false;
  alarmFlag = 0;
  return true;
}

void ArmReadWake(int fd, int flags) {
  readWakeFlags.store(flags);
  readWakeThread.store(ThisThreadOnce());
  readWakeFd.store(fd);
}

void DisarmReadWake() {
  readWakeFd.store(-1);
  readWakeThread.store(0);
}
#endif

void SetEmergencyRestore(EmergencyRestore restore) { emergencyRestore.store(restore); }

}  // namespace platform::posix
