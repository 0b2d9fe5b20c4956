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

extern char** environ;

namespace bench {

namespace {

constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;

// Everything the child needs, made before the fork: between fork and exec a
// child of a threaded program may only make async-signal-safe calls.
struct Prepared {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<std::string> environmentStrings;
  std::vector<char*> environment;
};

std::string VariableName(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

void Prepare(const Launch& launch, Prepared& prepared) {
  prepared.strings = launch.argv;
  for (std::string& arg : prepared.strings) prepared.argv.push_back(arg.data());
  prepared.argv.push_back(nullptr);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& added : launch.environment) {
      if (VariableName(added) == VariableName(text)) replaced = true;
    }
    if (!replaced) prepared.environmentStrings.push_back(text);
  }
  for (const std::string& added : launch.environment) {
    prepared.environmentStrings.push_back(added);
  }
  for (std::string& entry : prepared.environmentStrings) {
    prepared.environment.push_back(entry.data());
  }
  prepared.environment.push_back(nullptr);
}

// In the child: the terminal as stdin, stdout and controlling terminal.
[[noreturn]] void BecomeProgram(const Launch& launch, Prepared& prepared) {
  setsid();
  const char* terminal = launch.terminal.empty() ? "/dev/null" : launch.terminal.c_str();
  const int fd = open(terminal, O_RDWR);
  if (fd < 0) _exit(126);
  if (!launch.terminal.empty()) {
    ioctl(fd, TIOCSCTTY, 0);
    if (launch.rawTerminal) {
      termios modes{};
      tcgetattr(fd, &modes);
      cfmakeraw(&modes);
      tcsetattr(fd, TCSANOW, &modes);
    }
  }
  dup2(fd, 0);
  dup2(fd, 1);
  if (!launch.outputFile.empty()) {
    const int output = open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) _exit(126);
    dup2(output, 1);
    if (output > 2) close(output);
  }
  const int error = launch.errorFile.empty()
                        ? open("/dev/null", O_WRONLY)
                        : open(launch.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (error >= 0) dup2(error, 2);
  if (fd > 2) close(fd);
  if (error > 2) close(error);
  if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
  execve(prepared.argv[0], prepared.argv.data(), prepared.environment.data());
  _exit(127);
}

}  // namespace

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    CloseMaster();
    return;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    CloseMaster();
    return;
  }
  slave_ = name;
  winsize size{kRows, kColumns, 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
  // Output is read as it comes; a read never blocks the harness.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  CloseMaster();
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::optional<Child> Child::Start(const Launch& launch) {
  Prepared prepared;
  Prepare(launch, prepared);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) BecomeProgram(launch, prepared);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return Child(pid, pidfd);
}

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
      if (line.rfind(key, 0) == 0) sum += std::atol(line.c_str() + key.size());
    }
  }
  return sum;
}

}  // namespace

long Child::PeakResidentKiB() const {
  return StatusSum(pid_, {"VmHWM:"});
}

long Child::ContextSwitches() const {
  return StatusSum(pid_, {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
}

bool Child::ReapIfEnded() {
  if (ended_) return true;
  const pid_t done = wait4(pid_, &status_, WNOHANG, &usage_);
  if (done == pid_) ended_ = true;
  return ended_;
}

bool Child::WaitExit(double seconds) {
  const double deadline = Now() + seconds;
  while (!ReapIfEnded()) {
    const double left = deadline - Now();
    if (left <= 0) return false;
    pollfd entry{pidfd_, POLLIN, 0};
    poll(&entry, 1, static_cast<int>(left * 1000) + 1);
  }
  return true;
}

void Child::Kill() {
  if (ended_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  if (wait4(pid_, &status_, 0, &usage_) == pid_) ended_ = true;
}

bool Child::exitedZero() const {
  return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string MakeScratchDirectory(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace bench
