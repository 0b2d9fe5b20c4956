// SPDX-License-Identifier: MIT
#include "platform/windows/console_control.h"

#include <windows.h>

#include <atomic>

namespace platform::windows {

namespace {

// The handler runs on a thread of its own that the system starts, and the
// crash filter in a broken process: both reach only this namespace-scope
// state, atomics and one event.
std::atomic<bool> stopFlag{false};
HANDLE stopEvent = nullptr;
std::atomic<EmergencyRestore> emergencyRestore{nullptr};

// After the console closes (or the session ends) the system ends the process
// as soon as the handler returns, so the handler waits here while the main
// thread ends the visit and exits; the system's own limit still applies.
constexpr DWORD kCloseGraceMilliseconds = 10000;

BOOL WINAPI OnControl(DWORD event) {
  stopFlag.store(true);
  SetEvent(stopEvent);
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Sleep(kCloseGraceMilliseconds);
      return TRUE;
    default:
      return TRUE;  // Ctrl-C and Ctrl-Break: handled, the program stops its own way
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  if (EmergencyRestore restore = emergencyRestore.load()) restore();
  return EXCEPTION_CONTINUE_SEARCH;
}

bool InstallOnce() {
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A program that was started with Ctrl-C ignored gets it back: the
  // sysop's Ctrl-C ends the visit cleanly, as a stop request does.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  return true;
}

}  // namespace

void InstallControlHandler() {
  [[maybe_unused]] static const bool installed = InstallOnce();
}

bool StopSignalled() {
  return stopFlag.load();
}

void* StopEvent() {
  return stopEvent;
}

void SetEmergencyRestore(EmergencyRestore restore) {
  emergencyRestore.store(restore);
}

}  // namespace platform::windows
