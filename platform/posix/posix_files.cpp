#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <climits>
#include <cstring>
#include <limits>

#include "platform/posix/host_path.h"
#include "platform/posix/posix_clock.h"

namespace platform::posix {
namespace {

// While a lock is awaited, a timer interrupts the wait this often so that the
// deadline is seen; between its ticks the waiter sleeps in the kernel.
constexpr long kLockTickMicroseconds = 20000;

std::string DirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The DOS kind of a failed call's errno; `hostPath` tells a missing file from
// a missing directory.
FileError ErrorOf(int error, const std::string& hostPath = {}) {
  switch (error) {
    case ENOENT:
      return IsDirectory(DirectoryOf(hostPath)) ? FileError::kFileNotFound
                                                : FileError::kPathNotFound;
    case ENOTDIR:
      return FileError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FileError::kAccessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FileError::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return FileError::kBadFileName;
    case EMFILE:
    case ENFILE:
      return FileError::kTooManyOpenFiles;
    case EIO:
      return FileError::kDeviceError;
    default:
      return FileError::kFileError;
  }
}

// One request for a lock over the whole file that belongs to the open file
// itself, waiting for it (`wait`) or not: 0 when taken, EAGAIN while another
// open file holds a conflicting one and the request does not wait, EINTR when
// a signal ended the wait, or the errno of a failure.
int RequestLock(int fd, LockMode mode, bool wait) {
#if defined(F_OFD_SETLK)
  struct flock request {};
  request.l_type =
      static_cast<decltype(request.l_type)>(mode == LockMode::kShared ? F_RDLCK : F_WRLCK);
  request.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) return 0;
  const int error = errno;
  return (error == EACCES || error == EWOULDBLOCK) ? EAGAIN : error;
#else
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  if (flock(fd, operation) == 0) return 0;
  const int error = errno;
  return error == EWOULDBLOCK ? EAGAIN : error;
#endif
}

// Gives up the lock RequestLock took.
void ReleaseLock(int fd) {
#if defined(F_OFD_SETLK)
  struct flock request {};
  request.l_type = F_UNLCK;
  request.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &request);
#else
  flock(fd, LOCK_UN);
#endif
}

// Only there to interrupt a waiting lock request.
void OnLockTick(int) {}

// Waits in the kernel for the lock, so that it is handed over the moment it
// is free; a repeating timer ends each wait for a look at the deadline.
FileError WaitForLock(int fd, LockMode mode, double deadline) {
  struct sigaction tick {}, previous {};
  tick.sa_handler = OnLockTick;
  sigemptyset(&tick.sa_mask);
  tick.sa_flags = 0;  // no restart: the tick must end the wait
  sigaction(SIGALRM, &tick, &previous);
  const itimerval every{{0, kLockTickMicroseconds}, {0, kLockTickMicroseconds}};
  const itimerval off{};
  setitimer(ITIMER_REAL, &every, nullptr);
  FileError result = FileError::kFileBusy;
  while (MonotonicSeconds() < deadline) {
    const int error = RequestLock(fd, mode, /*wait=*/true);
    if (error == EINTR) continue;
    result = error == 0 ? FileError::kNone : ErrorOf(error);
    break;
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  return result;
}

// Takes the lock at once when it is free, otherwise waits for it at most
// `waitSeconds`.
FileError TakeLock(int fd, LockMode mode, double waitSeconds) {
  const int error = RequestLock(fd, mode, /*wait=*/false);
  if (error == 0) return FileError::kNone;
  if (error == EBADF) return FileError::kAccessDenied;  // a write lock on a read-only open
  if (error != EAGAIN && error != EINTR) return ErrorOf(error);
  if (waitSeconds <= 0) return FileError::kFileBusy;
  return WaitForLock(fd, mode, MonotonicSeconds() + waitSeconds);
}

FileError SyncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  const int result = fdatasync(fd);
#else
  const int result = fsync(fd);
#endif
  // A device that keeps nothing to push (EINVAL) has nothing to fail.
  if (result != 0 && errno != EINVAL) return ErrorOf(errno);
  return FileError::kNone;
}

// Writes every byte at `offset`, in one call unless the system takes fewer.
FileError WriteAll(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return ErrorOf(errno);
    if (written == 0) return FileError::kDeviceError;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
  return FileError::kNone;
}

bool OffsetFits(std::uint64_t offset, std::size_t length) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kLargest && length <= kLargest - offset;
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, bool readOnly) : fd_(fd), readOnly_(readOnly) {}
  ~PosixRecordFile() override { close(fd_); }  // releases the lock too
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
    if (!OffsetFits(offset, length)) return {{}, FileError::kFileError};
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got =
          pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return {{}, ErrorOf(errno)};
      if (got == 0) break;  // the end of the file: the rest stays zero bytes
      done += static_cast<std::size_t>(got);
    }
    return {bytes};
  }

  FileError Write(std::uint64_t offset, std::string_view bytes) override {
    if (readOnly_) return FileError::kAccessDenied;
    if (!OffsetFits(offset, bytes.size())) return FileError::kFileError;
    return WriteAll(fd_, offset, bytes);
  }

  FileError Flush() override { return readOnly_ ? FileError::kNone : SyncData(fd_); }
  void Unlock() override { ReleaseLock(fd_); }

  FileResult<std::uint64_t> Size() override {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return {0, ErrorOf(errno)};
    return {static_cast<std::uint64_t>(status.st_size)};
  }

 private:
  int fd_;
  bool readOnly_;
};

FileResult<std::string> ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {{}, ErrorOf(errno)};
    if (got == 0) return {text};
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The mode a replacement gets: the old file's, or what a new file would get.
mode_t ReplacementMode(const std::string& target) {
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  return static_cast<mode_t>(0666 & ~CurrentUmask());
}

// A mkstemp pattern for a hidden file beside `target`.
std::string TemporaryPattern(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
}

FileError FillTemporary(int fd, std::string_view bytes, mode_t mode) {
  if (FileError error = WriteAll(fd, 0, bytes); error != FileError::kNone) return error;
  if (fchmod(fd, mode) != 0) return ErrorOf(errno);
  if (fsync(fd) != 0) return ErrorOf(errno);
  return FileError::kNone;
}

// Pushes a rename to the medium. The file is already replaced by then, so
// only a failing medium is worth reporting.
FileError SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileError::kNone;
  const bool failed = fsync(fd) != 0 && errno == EIO;
  close(fd);
  return failed ? FileError::kDeviceError : FileError::kNone;
}

}  // namespace

FileError ErrorOfErrno(int error, const std::string& hostPath) { return ErrorOf(error, hostPath); }

std::string PosixFileSystem::CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
}

FileResult<std::vector<std::string>> PosixFileSystem::ReadTextLines(const std::string& path) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {{}, host.error};
  const std::string name = MatchCase(host.value);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, ErrorOf(errno, name)};
  const FileResult<std::string> text = ReadAll(fd);
  close(fd);
  if (!text.ok()) return {{}, text.error};
  return {SplitTextLines(text.value)};
}

FileError PosixFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return host.error;
  const std::string target = MatchCase(host.value);
  const mode_t mode = ReplacementMode(target);
  std::string temporary = TemporaryPattern(target);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return ErrorOf(errno, target);
  FileError error = FillTemporary(fd, bytes, mode);
  if (close(fd) != 0 && error == FileError::kNone) error = ErrorOf(errno);
  if (error == FileError::kNone && rename(temporary.c_str(), target.c_str()) != 0) {
    error = ErrorOf(errno, target);
  }
  if (error != FileError::kNone) {
    unlink(temporary.c_str());
    return error;
  }
  return SyncDirectory(DirectoryOf(target));
}

FileResult<std::unique_ptr<RecordFile>> PosixFileSystem::OpenRecordFile(const std::string& path,
                                                                        LockMode lock,
                                                                        double lockWaitSeconds) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {nullptr, host.error};
  const std::string name = MatchCase(host.value);
  bool readOnly = false;
  int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // Writing is refused: an existing file can still be read.
    const int refused = errno;
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly = fd >= 0;
    if (fd < 0) errno = refused;
  }
  if (fd < 0) return {nullptr, ErrorOf(errno, name)};
  auto file = std::make_unique<PosixRecordFile>(fd, readOnly);
  if (lock != LockMode::kNone) {
    if (FileError error = TakeLock(fd, lock, lockWaitSeconds); error != FileError::kNone) {
      return {nullptr, error};
    }
  }
  return {std::move(file)};
}

}  // namespace platform::posix
