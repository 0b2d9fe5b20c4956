// SPDX-License-Identifier: MIT
// Starting and watching the programs under test: child processes, their exit
// status with a deadline, temporary directories.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The path of the built door, given by the build.
std::string NatterProgram();
// A pristine copy of the demo node, made by the build; copy it before use.
std::string DemoDirectory();

// A moment a few seconds ahead by the monotonic clock.
class Deadline {
 public:
  explicit Deadline(double seconds);
  bool Passed() const;
  // Milliseconds left, at least 0.
  int MillisecondsLeft() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// How a child ended: "exit N", "signal N", or "running" when it had not
// ended by the deadline.
struct ExitStatus {
  bool ended = false;
  bool exited = false;
  int code = -1;  // exit code, or the signal number
  std::string Describe() const;
  bool IsExit(int status) const { return ended && exited && code == status; }
};

// Waits for the child `pid` to end, sleeping between looks; collects it.
ExitStatus WaitForChild(pid_t pid, double seconds);
// Takes in what has arrived from the programs under test, waiting up to the
// milliseconds it is given for the first of it.
using Pump = std::function<void(int milliseconds)>;
// Pumps, 50 ms at the most each time, until `done` holds; false when
// `seconds` passed first.
bool PumpUntil(const std::function<bool()>& done, double seconds, const Pump& pump);
// WaitForChild, taking in output meanwhile and once more at the end, for what
// the child sent last.
ExitStatus WaitForChildPumping(pid_t pid, double seconds, const Pump& pump);
// A blocking TCP connection to `port` on 127.0.0.1; -1 when none is made.
int ConnectLoopback(int port);
// Makes the descriptor `fd` non-blocking.
void SetNonBlocking(int fd);
// Appends what is waiting on the non-blocking `fd` to `into`; false at its
// end or on a failure, true while more may come.
bool ReadWaiting(int fd, std::string& into);
// Kills our own child by its id and collects it (cleanup after a failure).
void KillChild(pid_t pid);

// The processor time `pid` has used so far, in clock ticks (Linux /proc);
// -1 when there is no such process.
long CpuTicks(pid_t pid);
// The processor time `pid` uses in the next `seconds`, in clock ticks: the
// measure of a program that should be sleeping on its inputs; -1 when the
// process is not there.
long CpuTicksOver(pid_t pid, double seconds);
// The first child of `pid` (Linux /proc), or 0.
pid_t ChildOf(pid_t pid);
// Waits up to `seconds` for `pid`, a process a test started that is not its
// child (a program in a tmux pane), to end; then kills it by its id. A test
// leaves nothing running behind it.
void EndWithin(pid_t pid, double seconds);

// Runs a short command to its end and gives its standard output; standard
// error is dropped. `status` receives its exit status.
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr);

// A word quoted for /bin/sh.
std::string ShellQuote(std::string_view word);

// A new empty directory under the system's temporary directory.
std::string MakeTempDirectory(std::string_view prefix);
void RemoveTree(const std::string& path);

}  // namespace e2e
