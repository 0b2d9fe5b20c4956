// SPDX-License-Identifier: MIT
#include "tools/pty/pty_program.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Opens pseudo-terminal pairs and starts programs on them or on /dev/null. Both public starters go
// through Start, which builds the argument and environment arrays, forks, and returns the process
// id while the child runs BecomeProgram. The child resets signals, begins a session, then sets up
// standard error before input and output, and last changes directory and execs. A child that gives
// up after the fork shows it by its exit status, not by the value Start returned.
extern char** environ;

namespace pty {

namespace {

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

// Pointers are taken in a pass after each string vector is complete: growing it later could move
// the strings and leave the pointers dangling. An inherited TERM=xterm is dropped when the launch
// adds TERM=ansi, and both arrays end in the null pointer execve needs.
void Prepare(const ProgramLaunch& launch, Prepared& prepared) {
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

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

// Moves `fd` onto `target` and leaves it open across the exec (dup2 onto
// itself would keep close-on-exec).
void Place(int fd, int target) {
  if (fd != target) dup2(fd, target);
  fcntl(target, F_SETFD, 0);
}

// In the new process: `slave` is the terminal, or -1 for none.
[[noreturn]] void BecomeProgram(int slave, const ProgramLaunch& launch, Prepared& prepared) {
  // Exec keeps the signal mask and ignored signals, so without these resets the program would
  // inherit the caller's.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signalNumber : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) {
    signal(signalNumber, SIG_DFL);
  }
  setsid();
  // Standard error comes first, so an `errorFd` of 0 or 1 is copied before those descriptors are
  // replaced below.
  if (launch.errorFd >= 0) {
    Place(launch.errorFd, STDERR_FILENO);
  } else if (!launch.errorFile.empty()) {
    const int log = open(launch.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log >= 0) Place(log, STDERR_FILENO);
  }
  if (slave < 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) _exit(126);
    Place(null, STDIN_FILENO);
    Place(null, STDOUT_FILENO);
  } else if (launch.terminalStreams) {
    // Needs the setsid above: a process must lead its session and have no controlling terminal to
    // take one.
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    if (launch.rawTerminal) {
      termios modes{};
      tcgetattr(slave, &modes);
      cfmakeraw(&modes);
      tcsetattr(slave, TCSANOW, &modes);
    }
    Place(slave, STDIN_FILENO);
    Place(slave, STDOUT_FILENO);
    if (launch.nullInput) {
      const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (null < 0) _exit(126);
      Place(null, STDIN_FILENO);
    }
  } else {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
  }
  if (!launch.outputFile.empty()) {
    // With input and output closed above, this open may return 0; Place then copies it onto 1, and
    // 0 closes at exec, so standard input stays closed.
    const int output =
        open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) _exit(126);
    Place(output, STDOUT_FILENO);
  }
  // The directory changes before the exec, so a relative argv[0] is looked up there, while
  // relative error and output files were opened from the old directory.
  if (launch.directory.empty() || chdir(launch.directory.c_str()) == 0) {
    execve(prepared.argv[0], prepared.argv.data(), prepared.environment.data());
  }
  WriteAll(STDERR_FILENO, launch.startFailure);
  _exit(127);
}

}  // namespace

PtyPair::PtyPair(int rows, int columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    // The message is built before CloseMaster, whose close could overwrite errno.
    error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
    CloseMaster();
    return;
  }
  slavePath_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error_ = "cannot open " + slavePath_ + ": " + std::strerror(errno);
    CloseMaster();
    return;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

PtyPair::~PtyPair() {
  CloseMaster();
  CloseSlave();
}

void PtyPair::SetMasterNonBlocking() const {
  if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

int PtyPair::ReleaseMaster() {
  const int master = master_;
  master_ = -1;
  return master;
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  // The -1 makes a second call, such as the destructor's, do nothing instead of closing a number
  // since reused.
  master_ = -1;
}

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

namespace {

pid_t Start(int slave, const ProgramLaunch& launch) {
  if (launch.argv.empty()) return -1;
  Prepared prepared;
  Prepare(launch, prepared);
  const pid_t pid = fork();
  if (pid == 0) BecomeProgram(slave, launch, prepared);
  return pid;
}

}  // namespace

pid_t StartOnTerminal(const PtyPair& pty, const ProgramLaunch& launch) {
  // Checked here because Start takes -1 to mean no terminal and would run the program on
  // /dev/null.
  return pty.slave() < 0 ? -1 : Start(pty.slave(), launch);
}

pid_t StartWithoutTerminal(const ProgramLaunch& launch) {
  return Start(-1, launch);
}

}  // namespace pty
