// SPDX-License-Identifier: MIT
#include "bench/bench_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace bench {

// Starts programs, follows them through the kernel's process files and reaps them, with small file
// helpers beside that. Child::Start hands a launch to the pty library and wraps the pid with a
// pidfd that poll() can sleep on. A child is reaped once, by ReapIfEnded or Kill, which fills its
// status and usage and sets `ended_`; after that the pid is no longer signalled or waited for. The
// /proc figures have to be read before the reaping, because the entry disappears with it.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<Child> Child::Start(const Launch& launch) {
  // A pair that failed to open is refused before anything is started.
  if (launch.terminal != nullptr && !launch.terminal->ok()) return std::nullopt;
  pty::ProgramLaunch program;
  program.argv = launch.argv;
  program.directory = launch.directory;
  program.environment = launch.environment;
  program.errorFile = launch.errorFile.empty() ? "/dev/null" : launch.errorFile;
  program.outputFile = launch.outputFile;
  program.rawTerminal = launch.rawTerminal;
  pid_t pid = -1;
  if (launch.terminal == nullptr) {
    pid = pty::StartWithoutTerminal(program);
  } else {
    pid = pty::StartOnTerminal(*launch.terminal, program);
    // The program holds the slave now; the master sees its end only once no
    // one else does.
    launch.terminal->CloseSlave();
  }
  if (pid < 0) return std::nullopt;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return Child(pid, pidfd);
}

// The source is left with no pid, no descriptor and `ended_` set, so its destructor neither kills
// the child nor closes the pidfd that now belong here.
Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      pidfd_(other.pidfd_),
      ended_(other.ended_),
      status_(other.status_),
      usage_(other.usage_) {
  other.pid_ = -1;
  other.pidfd_ = -1;
  other.ended_ = true;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  // The child held so far is killed and reaped before its pid is overwritten; otherwise nothing
  // would be left to end it by.
  if (pid_ > 0 && !ended_) Kill();
  if (pidfd_ >= 0) close(pidfd_);
  pid_ = other.pid_;
  pidfd_ = other.pidfd_;
  ended_ = other.ended_;
  status_ = other.status_;
  usage_ = other.usage_;
  other.pid_ = -1;
  other.pidfd_ = -1;
  other.ended_ = true;
  return *this;
}

Child::~Child() {
  if (pid_ > 0 && !ended_) Kill();
  if (pidfd_ >= 0) close(pidfd_);
}

// The first number in schedstat is the time spent on a processor, in nanoseconds. If the file
// cannot be opened the result is 0.
double Child::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
  double nanoseconds = 0;
  stat >> nanoseconds;
  return nanoseconds / 1e9;
}

namespace {

// The numbers of the /proc/<pid>/status lines that start with `keys`, added.
long StatusSum(pid_t pid, std::initializer_list<std::string_view> keys) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long sum = 0;
  while (std::getline(status, line)) {
    for (std::string_view key : keys) {
      // The key must start the line, so "voluntary_ctxt_switches:" does not also match the
      // nonvoluntary line. atol skips the blanks before the number and stops at a unit such as "
      // kB".
      if (line.rfind(key, 0) == 0) sum += std::atol(line.c_str() + key.size());
    }
  }
  return sum;
}

}  // namespace

long Child::PeakResidentKiB() const {
  return StatusSum(pid_, {"VmHWM:"});
}

long Child::ProportionalSetKiB() const {
  std::ifstream rollup("/proc/" + std::to_string(pid_) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  }
  // Tells a figure that could not be read from a share of 0.
  return -1;
}

long Child::ContextSwitches() const {
  return StatusSum(pid_, {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
}

bool Child::ReapIfEnded() {
  if (ended_) return true;
  // With WNOHANG, wait4 returns 0 while the child still runs, and `ended_` stays false.
  const pid_t done = wait4(pid_, &status_, WNOHANG, &usage_);
  if (done == pid_) ended_ = true;
  return ended_;
}

bool Child::WaitExit(double seconds) {
  const double deadline = Now() + seconds;
  // The child is checked before the clock, so one that has already ended counts even when
  // `seconds` is 0.
  while (!ReapIfEnded()) {
    const double left = deadline - Now();
    if (left <= 0) return false;
    pollfd entry{pidfd_, POLLIN, 0};
    // The extra millisecond rounds the wait up: with 0.0004 seconds left the cast gives 0, and
    // poll would return at once and spin.
    poll(&entry, 1, static_cast<int>(left * 1000) + 1);
  }
  return true;
}

// Blocks until the killed child is reaped, so its usage is valid afterwards. Once the child has
// ended this does nothing, as the kernel may have given the pid to another process.
void Child::Kill() {
  if (ended_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  if (wait4(pid_, &status_, 0, &usage_) == pid_) ended_ = true;
}

// A child ended by a signal, as Kill does it, has no exit code and gives false.
bool Child::exitedZero() const {
  return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string MakeScratchDirectory(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real name. An empty result
  // means failure, and RemoveTree ignores an empty path.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool MakeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file);
}

// A file that cannot be opened reads as an empty string, so callers that care check for that.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace bench
