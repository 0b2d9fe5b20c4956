// SPDX-License-Identifier: MIT
#include "bench/lock_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

// Measures what a held wall lock costs a door: the lock calls it makes for one post and the
// processor time it uses while it waits. A real door gets its line typed, a forked tracer attaches
// to it, the harness takes the lock, and then Enter sets off the post. One pipe carries the
// tracer's two messages, a byte once it is attached and the count as decimal text once the door
// has ended. The lock must be let go before the harness waits for the door's exit.
constexpr double kStepSeconds = 5;
constexpr int kLockCallsTarget = 5;
constexpr double kCpuTargetMs = 0.5;
constexpr std::string_view kLine = "A line that waits for the lock";

// One fcntl number serves many commands, so args[1] decides: F_GETLK is not counted, but an unlock
// is, as it goes through the same set commands. `call.entry` is filled in at a call's entry stop,
// so the caller tests for that first.
bool IsLockCall(const __ptrace_syscall_info& call) {
  if (call.entry.nr == SYS_flock) return true;
  if (call.entry.nr != SYS_fcntl) return false;
  const auto command = static_cast<int>(call.entry.args[1]);
  return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW;
}

// The tracer, a process of its own: follows `pid`'s system calls from now
// until it ends, and writes the number of lock calls it made to `answer`.
// Signals on their way to the door are passed on as they are.
[[noreturn]] void CountLockCalls(pid_t pid, int answer) {
  int count = -1;
  // PTRACE_SEIZE attaches without stopping the door; PTRACE_INTERRUPT then forces the first stop,
  // from which the loop below can resume it with PTRACE_SYSCALL.
  if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) == 0 &&
      ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0) {
    count = 0;
    const char attached = '!';
    if (write(answer, &attached, 1) != 1) _exit(1);
    int status = 0;
    while (waitpid(pid, &status, __WALL) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
      long pass = 0;
      // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, which tells them from a real
      // SIGTRAP. Each call stops the door at entry and again at exit; counting entries alone
      // counts it once.
      if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) > 0 &&
            call.op == PTRACE_SYSCALL_INFO_ENTRY && IsLockCall(call)) {
          ++count;
        }
      } else if (WIFSTOPPED(status) && (status >> 16) == 0) {
        // The stop made by PTRACE_INTERRUPT has an event number above bit 16 and keeps `pass` at
        // 0. Passed on, its SIGTRAP would end a door that does not handle it.
        pass = WSTOPSIG(status);  // a signal for the door, not a stop of the tracer's
      }
      ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    }
  }
  const std::string text = std::to_string(count);
  if (write(answer, text.data(), text.size()) < 0) _exit(1);
  // _exit skips the exit handlers and the stdio buffers copied from the harness by fork, which
  // would otherwise be flushed twice.
  _exit(0);
}

// True while `pid` sleeps in a lock call, as /proc/<pid>/syscall shows it.
bool WaitsInLockCall(pid_t pid) {
  // The file starts with the call number while the process is blocked, but holds the word
  // "running" otherwise; then no number is read and the answer is false.
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  file >> number;
  return number == SYS_fcntl || number == SYS_flock;
}

struct LockWait {
  std::string error;
  int lockCalls = -1;
  double cpuSeconds = 0;
};

// `directory` must already hold CONVERS.TXT, as the open below does not create it. From the fork
// on, errors are noted rather than returned, so that the lock, the door and the tracer are still
// dealt with in order.
LockWait MeasureLockWait(const std::string& directory, double holdSeconds) {
  LockWait result;
  std::unique_ptr<DoorVisit> visit = DoorVisit::Start(directory, CallerLine::kStandardIo, result.error);
  if (!visit) return result;
  if (!visit->WaitForPrompt(kStepSeconds) || !visit->ChooseSay(kStepSeconds)) {
    result.error = "no input bar";
    return result;
  }
  for (char key : kLine) {
    if (!visit->TypeKey(key, kStepSeconds)) {
      result.error = "no echo";
      return result;
    }
  }
  // The tracer first: a lock taken before the fork would be its lock too.
  int answer[2];
  if (pipe(answer) != 0) {
    result.error = "no pipe";
    return result;
  }
  const pid_t door = visit->child().pid();
  const pid_t tracer = fork();
  if (tracer == 0) {
    close(answer[0]);
    CountLockCalls(door, answer[1]);
  }
  // With the harness's own write end closed, a read sees end of file when the tracer is gone
  // instead of blocking for good.
  close(answer[1]);
  char attached = 0;
  const bool traced = tracer > 0 && read(answer[0], &attached, 1) == 1;
  if (!traced) result.error = "the door cannot be traced (ptrace refused)";
  // Another node holds the wall's lock.
  const int holder = open((directory + "/CONVERS.TXT").c_str(), O_RDWR | O_CLOEXEC);
  // Zero start and length from SEEK_SET cover the whole file however far it grows, and the zeroed
  // l_pid is what F_OFD_SETLK demands.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (holder < 0 || fcntl(holder, F_OFD_SETLK, &lock) != 0) result.error = "cannot lock the wall";
  // Enter; once the door sleeps in its lock call, its processor time for
  // the held seconds.
  const std::vector<PtyStream*> streams = {&visit->caller()};
  visit->caller().Send("\r");
  const double deadline = Now() + kStepSeconds;
  while (result.error.empty() && !WaitsInLockCall(door)) {
    if (Now() > deadline) result.error = "the door never waited for the lock";
    DrainFor(streams, 0.002);
  }
  // Sampled once the door is asleep in its call, so the work of taking Enter and preparing the
  // post stays out of the figure.
  const double before = visit->child().CpuSeconds();
  if (result.error.empty()) DrainFor(streams, holdSeconds);
  result.cpuSeconds = visit->child().CpuSeconds() - before;
  if (holder >= 0) close(holder);  // the other node lets go
  if (!visit->child().WaitExit(kStepSeconds) || !visit->child().exitedZero()) {
    if (result.error.empty()) result.error = "the visit did not end well once the lock was free";
  }
  char text[32] = {};
  const ssize_t got = traced ? read(answer[0], text, sizeof text - 1) : -1;
  close(answer[0]);
  // The test matters when fork failed: waitpid(-1) would wait for any child of the harness, the
  // door included.
  if (tracer > 0) waitpid(tracer, nullptr, 0);
  if (got > 0) result.lockCalls = std::atoi(text);
  if (result.error.empty() && result.lockCalls < 0) result.error = "the tracer lost the door";
  return result;
}

}  // namespace

void RunLockWaitFigures(double holdSeconds) {
  const std::string name = "door waiting " + Fixed(holdSeconds, 1) + " s on a held wall lock";
  const std::string callsFigure = name + ": lock calls for its post";
  const std::string cpuFigure = name + ": processor time while it waits";
  const std::string callsTarget = "<= " + std::to_string(kLockCallsTarget) + " calls";
  const std::string cpuTarget = "<= " + Fixed(kCpuTargetMs, 1) + " ms";
  const std::string directory = MakeScratchDirectory("natter-lock-");
  LockWait run;
  if (!WriteFullWall(directory + "/CONVERS.TXT")) {
    run.error = "cannot write the wall";
  } else {
    run = MeasureLockWait(directory, holdSeconds);
  }
  RemoveTree(directory);
  if (!run.error.empty()) {
    PrintError(callsFigure, callsTarget, run.error);
    PrintError(cpuFigure, cpuTarget, run.error);
    return;
  }
  PrintRow({callsFigure,
            std::to_string(run.lockCalls) + " (the try, the blocking request, the unlock)",
            callsTarget, AtMost(run.lockCalls, kLockCallsTarget)});
  // Seconds become milliseconds here: 0.0004 s prints as 0.400 ms and is under the 0.5 ms target.
  PrintRow({cpuFigure, Fixed(run.cpuSeconds * 1000, 3) + " ms", cpuTarget,
            AtMost(run.cpuSeconds * 1000, kCpuTargetMs)});
}

}  // namespace bench
