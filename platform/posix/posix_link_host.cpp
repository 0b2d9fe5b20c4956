// SPDX-License-Identifier: MIT
#include "platform/posix/posix_link_host.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/host_path.h"
#include "platform/posix/posix_clock.h"

namespace platform::posix {
namespace {

constexpr long kLockRetryNanoseconds = 50'000'000;

// A shared lock on byte 0, tried now and then every 50 ms until `seconds`
// have passed.
FileError LockFirstByte(int fd, double seconds) {
  const double deadline = MonotonicSeconds() + seconds;
  while (true) {
    struct flock request {};
    request.l_type = F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    if (fcntl(fd, F_SETLK, &request) == 0) return FileError::kNone;
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) return ErrorOfErrno(errno);
    if (MonotonicSeconds() >= deadline) return FileError::kFileBusy;
    const timespec pause{0, kLockRetryNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

void WriteLine(FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

std::int64_t PosixCalendar::UnixSeconds() { return static_cast<std::int64_t>(time(nullptr)); }

FileResult<std::unique_ptr<RecordFile>> PosixForeignFiles::OpenForReading(const std::string& path,
                                                                          bool lockFirstByte,
                                                                          double lockWaitSeconds) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {nullptr, host.error};
  const std::string name = MatchCase(host.value);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, ErrorOfErrno(errno, name)};
  // The classic lock, if any, goes with the descriptor.
  std::unique_ptr<RecordFile> file = MakeRecordFile(fd, /*readOnly=*/true);
  if (lockFirstByte) {
    if (FileError error = LockFirstByte(fd, lockWaitSeconds); error != FileError::kNone) {
      return {nullptr, error};
    }
  }
  return {std::move(file)};
}

void PosixOutput::Line(std::string_view line) { WriteLine(stdout, line); }
void PosixOutput::ErrorLine(std::string_view line) { WriteLine(stderr, line); }

}  // namespace platform::posix

namespace platform {

std::unique_ptr<LinkHostBinding> MakeLinkHost() {
  return std::make_unique<posix::PosixLinkHost>();
}

}  // namespace platform
