// SPDX-License-Identifier: MIT
// Signals the programs act on. The handlers only set flags and write a byte
// to a pipe that the waiter watches, so a sleeping wait wakes at once.
#pragma once

#include <csignal>

namespace platform::posix {

// Installs the handlers once: SIGTERM and SIGINT ask for a stop, SIGHUP means
// the caller hung up, SIGPIPE is ignored (a write to a closed connection then
// fails with EPIPE), and fatal signals restore the terminals before dying.
void InstallSignalHandlers();

// Set by the handlers (signals.cpp); read through the two calls below, which
// stay inline because the line asks before every byte the door shows.
extern volatile std::sig_atomic_t stopFlag;
extern volatile std::sig_atomic_t hangUpFlag;

inline bool StopSignalled() { return stopFlag != 0; }      // SIGTERM or SIGINT arrived
inline bool HangUpSignalled() { return hangUpFlag != 0; }  // SIGHUP arrived
// True once for each time SIGWINCH arrived: the terminal may have a new size.
bool TakeResizeSignal();

// The read end of the wake-up pipe (for the waiter), and emptying it.
int SignalPipe();
void DrainSignalPipe();

// Counts the signals that wake the waiter (all of the above but the fatal
// ones, and the alarm): a count that moved since a wait began means a wake
// that wait may not have seen.
unsigned WakeCount();

#if defined(__linux__)
// The waiter's alarm rings with this signal, a real-time one, so that it never
// meets a SIGALRM that other code takes for itself; true once for each ring.
int AlarmSignal();
bool TakeAlarmSignal();

// A sleep in read() that every waking signal ends. While armed, a waking
// signal makes `fd` non-blocking (its file status `flags` plus O_NONBLOCK),
// so that a read about to begin returns at once, and a signal that another
// thread took is passed on to the arming thread, so that a read already begun
// returns with EINTR. The caller puts `flags` back once the count moved.
void ArmReadWake(int fd, int flags);
void DisarmReadWake();
#endif

// Called from the fatal-signal handler and at exit: must only make
// async-signal-safe calls (tcsetattr, write).
using EmergencyRestore = void (*)();
void SetEmergencyRestore(EmergencyRestore restore);

}  // namespace platform::posix
