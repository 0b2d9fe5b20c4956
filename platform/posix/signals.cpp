#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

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
std::atomic<EmergencyRestore> emergencyRestore{nullptr};
static_assert(std::atomic<EmergencyRestore>::is_always_lock_free);

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void WakeWaiter() {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnStop(int) {
  stopFlag = 1;
  WakeWaiter();
}

void OnHangUp(int) {
  hangUpFlag = 1;
  WakeWaiter();
}

// A resize wakes the waiter; the display asks for the new size when it
// renders before the next wait, and only then.
void OnResize(int) {
  resizeFlag = 1;
  WakeWaiter();
}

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

void SetEmergencyRestore(EmergencyRestore restore) { emergencyRestore.store(restore); }

}  // namespace platform::posix
