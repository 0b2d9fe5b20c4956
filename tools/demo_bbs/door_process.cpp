// The pty and the fork for one door.
#include "tools/demo_bbs/door_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if __has_include(<pty.h>)
#include <pty.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
#include <libutil.h>
#endif

namespace bbs {

namespace {

constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;
constexpr int kCannotExecute = 127;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

// In the new process: a session of its own with the pty as its controlling
// terminal and standard I/O, default signal handling, then the door. Only
// async-signal-safe calls; every text is made before the fork.
[[noreturn]] void BecomeDoor(int slave, const char* const argv[], const char* bbsDir,
                             const std::string& failure) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  fcntl(STDIN_FILENO, F_SETFD, 0);  // dup2 onto itself keeps close-on-exec
  fcntl(STDOUT_FILENO, F_SETFD, 0);
  if (slave > STDERR_FILENO) close(slave);
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(bbsDir) == 0) execv(argv[0], const_cast<char* const*>(argv));
  WriteAll(STDERR_FILENO, failure);
  _exit(kCannotExecute);
}

bool SetFlags(int fd, bool nonBlocking) {
  const int fdFlags = fcntl(fd, F_GETFD);
  if (fdFlags < 0 || fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) < 0) return false;
  if (!nonBlocking) return true;
  const int flFlags = fcntl(fd, F_GETFL);
  return flFlags >= 0 && fcntl(fd, F_SETFL, flFlags | O_NONBLOCK) >= 0;
}

}  // namespace

std::optional<DoorProcess> StartDoor(const std::string& door, const std::string& bbsDir, int node,
                                     std::string& error) {
  int master = -1;
  int slave = -1;
  winsize size{kRows, kColumns, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return std::nullopt;
  }
  const std::string argument = "N" + std::to_string(node);
  const char* const argv[] = {door.c_str(), argument.c_str(), nullptr};
  const std::string failure = "natterbbs: cannot run " + door + " in " + bbsDir + "\n";
  const pid_t pid = SetFlags(master, true) && SetFlags(slave, false) ? fork() : -1;
  if (pid == 0) BecomeDoor(slave, argv, bbsDir.c_str(), failure);
  const int forkErrno = errno;
  close(slave);
  if (pid < 0) {
    close(master);
    error = std::string("cannot start the door: ") + std::strerror(forkErrno);
    return std::nullopt;
  }
  return DoorProcess{pid, master};
}

}  // namespace bbs
