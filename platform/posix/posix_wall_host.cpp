// SPDX-License-Identifier: MIT
#include "platform/posix/posix_wall_host.h"

#include <poll.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/host_path.h"
#include "platform/posix/signals.h"

namespace platform::posix {
namespace {

void WriteLine(FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

#if !defined(__linux__)
// Without inotify the watch looks again every second.
constexpr int kLookMilliseconds = 1000;
#endif

}  // namespace

void PosixWallOutput::Line(std::string_view line) {
  WriteLine(stdout, line);
}
void PosixWallOutput::ErrorLine(std::string_view line) {
  WriteLine(stderr, line);
}

bool PosixWallOutput::ColourTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

PosixFileWatcher::~PosixFileWatcher() {
  if (fd_ >= 0) close(fd_);
}

FileError PosixFileWatcher::Watch(const std::string& path) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return host.error;
  const std::string matched = MatchCase(host.value);
  const std::size_t slash = matched.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : matched.substr(0, slash + 1);
  name_ = slash == std::string::npos ? matched : matched.substr(slash + 1);
  InstallSignalHandlers();
#if defined(__linux__)
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return ErrorOfErrno(errno);
  // Writes, and the file made, moved there or deleted. Not the close after
  // writing: reading the wall opens it for reading and writing, as every
  // record file is opened, so each look would wake the next.
  if (inotify_add_watch(fd_, directory.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE) <
      0) {
    return ErrorOfErrno(errno, directory);
  }
#else
  if (access(directory.c_str(), R_OK) != 0) return ErrorOfErrno(errno, directory);
#endif
  return FileError::kNone;
}

bool PosixFileWatcher::Matters() {
#if defined(__linux__)
  bool matters = false;
  alignas(inotify_event) char buffer[4096];
  while (true) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The name is NUL-padded; a name that differs only in case is not the
      // file (the wall's name was matched when the watch began).
      if (event->len > 0 && name_ == event->name) matters = true;
      if (event->mask & IN_Q_OVERFLOW) matters = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return matters;
#else
  return true;
#endif
}

FileWatcher::Event PosixFileWatcher::Wait(double timeoutSeconds) {
  const int timeout = timeoutSeconds < 0 ? -1 : static_cast<int>(std::ceil(timeoutSeconds * 1000));
  while (true) {
    if (StopSignalled() || HangUpSignalled()) return Event::kStopped;
#if defined(__linux__)
    pollfd entries[2] = {{fd_, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
    const int ready = poll(entries, 2, timeout);
#else
    pollfd entries[2] = {{-1, 0, 0}, {SignalPipe(), POLLIN, 0}};
    const int ready =
        poll(entries, 2, timeout < 0 || timeout > kLookMilliseconds ? kLookMilliseconds : timeout);
#endif
    if (ready < 0 && errno != EINTR) return Event::kChanged;  // the caller looks and goes on
    if (entries[1].revents & POLLIN) {
      if (StopSignalled() || HangUpSignalled()) return Event::kStopped;
      DrainSignalPipe();
    }
    if (ready == 0) return Event::kChanged;  // the time is up: look again
    if ((entries[0].revents & POLLIN) && Matters()) return Event::kChanged;
  }
}

}  // namespace platform::posix

namespace platform {

std::unique_ptr<WallHostBinding> MakeWallHost() {
  return std::make_unique<posix::PosixWallHost>();
}

}  // namespace platform
