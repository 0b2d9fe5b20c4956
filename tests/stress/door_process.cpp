// SPDX-License-Identifier: MIT
#include "tests/stress/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tools/pty/pty_program.h"

namespace stress {

namespace {

// A descriptor that becomes readable when the process ends (the system call
// directly: the C library's own declaration is not usable from C++ here).
int OpenPidFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void MakeNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// What the child needs, made before the fork: after it only async-signal-safe
// calls may run, since other threads of the test may hold locks.
struct ChildPlan {
  std::string program;
  std::string directory;
  std::string errorLog;
  std::string nodeArgument;
  int input = -1;
  int output = -1;
};

[[noreturn]] void RunChild(const ChildPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  dup2(plan.input, STDIN_FILENO);
  dup2(plan.output, STDOUT_FILENO);
  const int log = open(plan.errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log >= 0) dup2(log, STDERR_FILENO);
  if (chdir(plan.directory.c_str()) != 0) _exit(126);
  char* const argv[] = {const_cast<char*>(plan.program.c_str()),
                        const_cast<char*>(plan.nodeArgument.c_str()), nullptr};
  execv(plan.program.c_str(), argv);
  _exit(127);
}

}  // namespace

std::unique_ptr<DoorProcess> DoorProcess::Start(const std::string& directory, int node,
                                                const std::string& errorLog,
                                                Connection connection) {
  // A door that has ended shows as a failed write, not as a signal that ends
  // the test.
  signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<DoorProcess> door(new DoorProcess);
  ChildPlan plan{NatterProgram(), directory, errorLog, "N" + std::to_string(node), -1, -1};
  if (connection == Connection::kTerminal) {
    // A session of its own with the terminal as its controlling terminal, so
    // that closing the other side hangs the door up as a modem would.
    pty::PtyPair terminal;
    if (!terminal.ok()) return nullptr;
    pty::ProgramLaunch launch;
    launch.argv = {plan.program, plan.nodeArgument};
    launch.directory = directory;
    launch.errorFile = errorLog;
    door->pid_ = pty::StartOnTerminal(terminal, launch);
    door->outputFd_ = terminal.ReleaseMaster();
    door->inputFd_ = fcntl(door->outputFd_, F_DUPFD_CLOEXEC, 0);
    door->terminal_ = true;
  } else {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return nullptr;
    plan.input = input[0];
    plan.output = output[1];
    door->inputFd_ = input[1];
    door->outputFd_ = output[0];
    door->pid_ = fork();
    if (door->pid_ == 0) RunChild(plan);
    close(input[0]);
    close(output[1]);
  }
  if (door->pid_ < 0) return nullptr;
  door->exitFd_ = OpenPidFd(door->pid_);
  MakeNonBlocking(door->inputFd_);
  MakeNonBlocking(door->outputFd_);
  return door;
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0 && !status_.ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {inputFd_, outputFd_, exitFd_}) {
    if (fd >= 0) close(fd);
  }
}

bool DoorProcess::Drain() {
  char buffer[65536];
  while (!outputEnded_) {
    const ssize_t got = read(outputFd_, buffer, sizeof buffer);
    if (got > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    outputEnded_ = true;  // end of file, or EIO once a terminal's slave side closed
  }
  return !outputEnded_;
}

bool DoorProcess::Pump(int milliseconds, bool writable) {
  pollfd watched[2] = {{outputFd_, POLLIN, 0}, {inputFd_, POLLOUT, 0}};
  if (outputEnded_) watched[0].fd = -1;
  if (!writable || inputFd_ < 0) watched[1].fd = -1;
  if (watched[0].fd < 0 && watched[1].fd < 0) return false;
  poll(watched, 2, milliseconds);
  if (watched[0].revents != 0) Drain();
  return watched[1].revents != 0;
}

std::size_t DoorProcess::WaitFor(std::string_view needle, std::size_t from, double seconds) {
  const Deadline deadline(seconds);
  while (true) {
    Drain();
    const std::size_t at = output_.find(needle, from);
    if (at != std::string::npos) return at + needle.size();
    if (outputEnded_ || deadline.Passed()) return std::string::npos;
    Pump(deadline.MillisecondsLeft(), false);
  }
}

bool DoorProcess::Send(std::string_view bytes, double seconds) {
  const Deadline deadline(seconds);
  while (!bytes.empty()) {
    if (inputFd_ < 0 || deadline.Passed()) return false;
    const ssize_t written = write(inputFd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      Drain();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;  // EPIPE, EIO: the door is gone
    Pump(deadline.MillisecondsLeft(), true);
  }
  return true;
}

void DoorProcess::HangUp() {
  if (inputFd_ >= 0) close(inputFd_);
  inputFd_ = -1;
  if (terminal_) {
    // The master side's last descriptor closes: the door's terminal hangs up.
    Drain();
    close(outputFd_);
    outputFd_ = -1;
    outputEnded_ = true;
  }
}

void DoorProcess::Signal(int signal) {
  if (pid_ > 0 && !status_.ended) kill(pid_, signal);
}

ExitStatus DoorProcess::WaitForExit(double seconds) {
  const Deadline deadline(seconds);
  while (!status_.ended) {
    pollfd watched[2] = {{exitFd_, POLLIN, 0}, {outputEnded_ ? -1 : outputFd_, POLLIN, 0}};
    if (poll(watched, 2, deadline.MillisecondsLeft()) > 0 && watched[1].revents != 0) Drain();
    if (watched[0].revents != 0) {
      int raw = 0;
      if (waitpid(pid_, &raw, 0) == pid_) {
        status_ = {true, WIFEXITED(raw), WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw)};
      }
      Drain();
      break;
    }
    if (deadline.Passed()) break;
  }
  return status_;
}

}  // namespace stress
