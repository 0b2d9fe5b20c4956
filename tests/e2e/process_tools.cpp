// SPDX-License-Identifier: MIT
#include "tests/e2e/process_tools.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

// Drives child processes with POSIX calls, and watches processes that need not be its own children
// through Linux /proc. A caller holding a child's pid waits for it with WaitForChild or
// WaitForChildPumping, which turn the raw wait status into an ExitStatus, or ends it with
// KillChild. A successful wait collects the child, so the same child cannot be waited for twice.
// Those two waits, PumpUntil and EndWithin are bounded by a Deadline; KillChild and RunCommand
// block until the child has ended.
std::string NatterProgram() {
  return NATTER_PROGRAM;
}
std::string DemoDirectory() {
  return NATTER_DEMO_DIRECTORY;
}

Deadline::Deadline(double seconds)
    : end_(std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds))) {}

bool Deadline::Passed() const {
  return std::chrono::steady_clock::now() >= end_;
}

int Deadline::MillisecondsLeft() const {
  // The cast cuts off fractions, so with 0.9 ms left this gives 0 although Passed() is still
  // false.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end_ - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string ExitStatus::Describe() const {
  if (!ended) return "running";
  return (exited ? "exit " : "signal ") + std::to_string(code);
}

namespace {

ExitStatus Decode(int raw) {
  ExitStatus status;
  status.ended = true;
  status.exited = WIFEXITED(raw);
  status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  return status;
}

}  // namespace

ExitStatus WaitForChild(pid_t pid, double seconds) {
  const Deadline deadline(seconds);
  while (true) {
    int raw = 0;
    // WNOHANG gives 0 while the child runs. A negative result, as for a pid that is not our child
    // or was collected before, ends the wait with the default status, "running". The look comes
    // before the deadline check, so 0 seconds still means one look.
    const pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) return Decode(raw);
    if (done < 0 || deadline.Passed()) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool PumpUntil(const std::function<bool()>& done, double seconds, const Pump& pump) {
  const Deadline deadline(seconds);
  while (!done()) {
    if (deadline.Passed()) return false;
    // The cap has `done` asked again at least every 50 ms if the pump keeps its limit; with 12 ms
    // left the pump gets 12.
    pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
}

ExitStatus WaitForChildPumping(pid_t pid, double seconds, const Pump& pump) {
  const Deadline deadline(seconds);
  ExitStatus status;
  while (!status.ended && !deadline.Passed()) {
    pump(20);
    // A single look without sleeping: the waiting is done in the pump, so a child blocked on a
    // full pipe or terminal can go on and end.
    status = WaitForChild(pid, 0);
  }
  pump(0);
  return status;
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool ReadWaiting(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // A result of 0 is the end of the stream, and errno counts only after -1. An interrupted read
    // is reported like an empty one, so the caller simply comes again.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

void KillChild(pid_t pid) {
  // kill() takes 0 and negative numbers as process groups or every process, so such a pid must not
  // reach it.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
}

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name may itself hold spaces and parentheses, so the last ')' is the one that
  // closes it. A missing process leaves the text empty and gives -1.
  if (pid <= 0 || text.rfind(')') == std::string::npos) return -1;
  // Fields after the command's closing parenthesis; utime and stime are the
  // 12th and 13th of them.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stol(field);
  }
  return ticks;
}

long CpuTicksOver(pid_t pid, double seconds) {
  const long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long after = CpuTicks(pid);
  return before < 0 || after < 0 ? -1 : after - before;
}

pid_t ChildOf(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = 0;
  // When the file is missing or empty nothing is extracted, and `child` keeps its 0.
  children >> child;
  return child;
}

namespace {

// Running or stopped, not ended: a zombie that nobody reaps has ended too.
bool StillRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
         line[close + 2] != 'X';
}

}  // namespace

void EndWithin(pid_t pid, double seconds) {
  if (pid <= 0) return;
  const Deadline deadline(seconds);
  // waitpid works only for our own children, so the state letter in /proc is polled instead.
  while (StillRunning(pid) && !deadline.Passed()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (StillRunning(pid)) kill(pid, SIGKILL);
}

std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  int out[2];
  // Close-on-exec drops both pipe ends in the new program; the copies dup2 makes do not carry the
  // flag, so descriptors 0 to 2 stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied from
    // the parent; 127 is the shell's status for a command not found.
    _exit(127);
  }
  // While the parent holds a write end, the read loop below cannot see the end of the output.
  close(out[1]);
  std::string output;
  char buffer[4096];
  ssize_t got = 0;
  // Reading comes before waitpid, since a child that fills the pipe would block and not end.
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  // Death by a signal is reported as a shell does: signal 9 gives 137.
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return output;
}

std::string ShellQuote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string MakeTempDirectory(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the name of the new directory.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace e2e
