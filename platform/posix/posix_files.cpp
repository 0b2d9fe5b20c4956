// SPDX-License-Identifier: MIT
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
#include <random>
#include <utility>

#include "platform/posix/host_path.h"
#include "platform/posix/kernel_timer.h"
#include "platform/posix/network_share.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_write.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/safe_open.h"

namespace platform::posix {
namespace {

// Once a lock wait's deadline has come, its timer rings again this often,
// until the blocking request has ended.
constexpr double kLockReringSeconds = 0.01;

// On a network share a lock is asked for again and again, with pauses that
// grow from the first to the longest, each cut short by a random part so
// that the machines' requests spread out.
constexpr double kFirstLockPauseSeconds = 0.001;
constexpr double kLongestLockPauseSeconds = 0.025;

// A share's client keeps the file it found under a name for a while
// (GlusterFS's for a second): once another machine has put a new file in its
// place, as the wall link does when it empties the journal, the name still
// opens the old one, which the server refuses as stale. The name is opened
// again, with pauses, until the client has looked it up afresh.
constexpr double kReplacedFileWaitSeconds = 5;
constexpr double kReplacedFilePauseSeconds = 0.02;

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
      return FileError::kAccessDenied;
    case EISDIR:
      return FileError::kIsDirectory;
    case EFBIG:
      return FileError::kTooLarge;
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

// Only there to end a blocking lock request: installed once, without
// SA_RESTART, and left installed, so that threads waiting at once never put
// back each other's dispositions.
void OnLockDeadline(int) {}

void InstallLockDeadlineHandler() {
  static const bool installed = [] {
    struct sigaction ring {};
    ring.sa_handler = OnLockDeadline;
    sigemptyset(&ring.sa_mask);
    ring.sa_flags = 0;  // no restart: the ring must end the request
    return sigaction(SIGALRM, &ring, nullptr) == 0;
  }();
  (void)installed;
}

timeval AsTimeval(double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  return {whole, static_cast<suseconds_t>((seconds - static_cast<double>(whole)) * 1e6)};
}

// Ends the calling thread's blocking lock request at `deadline`: a timer
// rings SIGALRM at this thread then, and again every kLockReringSeconds
// after, for a ring that came just before the request began and so ended
// nothing. Until the deadline the timer costs nothing: the waiting thread
// sleeps in the kernel and is woken only by the lock's hand-over or by the
// ring. Where the kernel has no timer for one thread, the process's real-time
// interval timer rings instead.
class LockDeadline {
 public:
  explicit LockDeadline(double deadline) {
    InstallLockDeadlineHandler();
    timer_ = MakeKernelTimer(SIGALRM, /*thisThread=*/true);
    if (timer_ >= 0 && SetKernelTimer(timer_, deadline, kLockReringSeconds)) return;
    if (timer_ >= 0) DeleteKernelTimer(timer_);
    timer_ = -1;
    const double left = std::max(deadline - MonotonicSeconds(), 1e-6);
    const itimerval ring{AsTimeval(kLockReringSeconds), AsTimeval(left)};
    setitimer(ITIMER_REAL, &ring, nullptr);
  }
  ~LockDeadline() {
    if (timer_ >= 0) {
      DeleteKernelTimer(timer_);
    } else {
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
    }
  }
  LockDeadline(const LockDeadline&) = delete;
  LockDeadline& operator=(const LockDeadline&) = delete;

 private:
  int timer_ = -1;
};

// Waits in one blocking request, which the kernel ends the moment the lock
// is handed over, or the deadline's timer ends; a signal of the program's own
// (a stop, a hang-up, the idle alarm) ends it early and the wait goes on, so
// that the program's loop sees its flags only once the lock is settled.
FileError WaitInKernel(int fd, LockMode mode, double deadline) {
  const LockDeadline timer(deadline);
  for (;;) {
    const int error = RequestLock(fd, mode, /*wait=*/true);
    if (error == 0) return FileError::kNone;
    if (error != EINTR) return ErrorOf(error);
    if (MonotonicSeconds() >= deadline) return FileError::kFileBusy;
  }
}

// A second open file of the file open on `fd`, for appending; -1 with errno
// on failure.
int ReopenForAppending(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return open(self.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void Pause(double seconds) {
  timespec pause{static_cast<time_t>(seconds),
                 static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Waits for the lock on a network share by repeating a request that does not
// wait until the deadline. A waiting request there is a call into the
// share's client that a signal interrupts: interrupted again and again, the
// clients have left locks of ended processes on the servers, and have hung
// processes in the kernel where not even SIGKILL ends them.
FileError PollForLock(int fd, LockMode mode, double deadline) {
  std::minstd_rand random(static_cast<std::minstd_rand::result_type>(getpid()) ^
                          static_cast<std::minstd_rand::result_type>(MonotonicSeconds() * 1e6));
  std::uniform_real_distribution<double> share(0.5, 1.0);
  double pause = kFirstLockPauseSeconds;
  while (true) {
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) return FileError::kFileBusy;
    Pause(std::min(pause * share(random), left));
    pause = std::min(pause * 2, kLongestLockPauseSeconds);
    const int error = RequestLock(fd, mode, /*wait=*/false);
    if (error == 0) return FileError::kNone;
    if (error != EAGAIN && error != EINTR) return ErrorOf(error);
  }
}

// Waits for a lock that another open file holds until monotonic second
// `deadline`. The one place that picks how: on a local file system, a
// request that blocks in the kernel until the deadline; on a network share,
// requests that do not wait, repeated.
FileError WaitForLock(int fd, LockMode mode, double deadline, bool network) {
  return network ? PollForLock(fd, mode, deadline) : WaitInKernel(fd, mode, deadline);
}

// Takes the lock at once when it is free, otherwise waits for it at most
// `waitSeconds`: in the kernel on a local file system, by repeated requests
// on a network share.
FileError TakeLock(int fd, LockMode mode, double waitSeconds, bool network) {
  const int error = RequestLock(fd, mode, /*wait=*/false);
  if (error == 0) return FileError::kNone;
  if (error == EBADF) return FileError::kAccessDenied;  // a write lock on a read-only open
  if (error != EAGAIN && error != EINTR) return ErrorOf(error);
  if (waitSeconds <= 0) return FileError::kFileBusy;
  const double deadline = MonotonicSeconds() + waitSeconds;
  return WaitForLock(fd, mode, deadline, network);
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

bool OffsetFits(std::uint64_t offset, std::size_t length) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kLargest && length <= kLargest - offset;
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, bool readOnly, ShareMode mode) : fd_(fd), readOnly_(readOnly) {
    network_ = mode == ShareMode::kNetwork ||
               (mode == ShareMode::kAuto && OnNetworkFileSystem(fd_));
    if (!network_) return;
    // On a share every read goes past this machine's cache to the server;
    // where the file system cannot, the cache is dropped at each lock.
    uncached_ = OpenUncached(fd_);
    if (uncached_ < 0) {
      replaced_ = errno == ESTALE;
      DropCachedCopy(fd_);
    }
  }
  ~PosixRecordFile() override {
    // On a share the lock goes with the close: what was written goes first.
    if (network_ && unflushed_) SyncData(fd_);
    if (uncached_ >= 0) close(uncached_);
    close(fd_);  // releases the lock too
  }
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  // True when, on a share, the name opened names another file by now: one
  // that another machine put in its place.
  bool Replaced() const { return replaced_; }

  FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
    if (!OffsetFits(offset, length)) return {{}, FileError::kFileError};
    std::string bytes(length, '\0');
    if (uncached_ >= 0) {
      if (ReadUncached(uncached_, offset, bytes.data(), length) < 0) return {{}, ErrorOf(errno)};
      return {bytes};  // what the file lacks stays zero bytes
    }
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got =
          pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return {{}, ErrorOf(errno)};
      if (got == 0) break;  // the end of the file: the rest stays zero bytes
      done += static_cast<std::size_t>(got);
    }
    return {std::move(bytes)};
  }

  FileError Write(std::uint64_t offset, std::string_view bytes) override {
    if (readOnly_) return FileError::kAccessDenied;
    if (!OffsetFits(offset, bytes.size())) return FileError::kFileError;
    const int error = WriteAllAt(fd_, offset, bytes);
    if (!bytes.empty()) unflushed_ = true;
    return error == 0 ? FileError::kNone : ErrorOf(error);
  }

  FileError Append(std::string_view bytes) override {
    if (!network_) return RecordFile::Append(bytes);
    if (readOnly_) return FileError::kAccessDenied;
    // A share's clients keep the file's size for a while (GlusterFS's
    // metadata cache does, whatever the kernel is told): a write at the size
    // this machine knows would land on what another machine appended since.
    // Opened for appending, the file's end is the server's.
    const int fd = ReopenForAppending(fd_);
    if (fd < 0) return ErrorOf(errno);
    // One write, so that lines appended by several machines never mix.
    ssize_t written = -1;
    do {
      written = write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    FileError error = written < 0                                         ? ErrorOf(errno)
                      : static_cast<std::size_t>(written) == bytes.size() ? FileError::kNone
                                                                          : FileError::kDiskFull;
    if (error == FileError::kNone) error = SyncData(fd);
    close(fd);
    return error;
  }

  FileError Flush() override {
    if (readOnly_ || (network_ && !unflushed_)) return FileError::kNone;
    const FileError error = SyncData(fd_);
    if (error == FileError::kNone) unflushed_ = false;
    return error;
  }

  FileError Lock(LockMode mode, double waitSeconds) override {
    if (mode == LockMode::kNone) return FileError::kNone;
    const FileError error = TakeLock(fd_, mode, waitSeconds, network_);
    if (error != FileError::kNone || !network_) return error;
    // A share that cannot lock grants every machine the lock at once.
    if (LockOnlyOnThisMachine(fd_)) {
      ReleaseLock(fd_);
      return FileError::kLockNotShared;
    }
    // Another machine may have changed the file since this one cached it:
    // what is read from here on must not come from this machine's cache.
    if (uncached_ < 0) DropCachedCopy(fd_);
    return FileError::kNone;
  }

  void Unlock() override {
    // On a share the next machine reads from the server: it must find there
    // what this one wrote.
    if (network_ && unflushed_ && SyncData(fd_) == FileError::kNone) unflushed_ = false;
    ReleaseLock(fd_);
  }

  FileResult<std::uint64_t> Size() override {
    if (network_) {
      const std::int64_t size = ServerSize(fd_, uncached_);
      if (size < 0) return {0, ErrorOf(errno)};
      return {static_cast<std::uint64_t>(size)};
    }
    mode_t mode = 0;
    off_t size = 0;
    if (TypeAndSize(fd_, mode, size) != 0) return {0, ErrorOf(errno)};
    return {static_cast<std::uint64_t>(size)};
  }

  bool OnNetworkShare() const override { return network_; }

 private:
  int fd_;
  bool readOnly_;
  bool network_ = false;
  int uncached_ = -1;       // on a share, the open file that reads past the cache
  bool replaced_ = false;   // see Replaced
  bool unflushed_ = false;  // written since the last flush
};

// Opens the file that answers to `hostPath` with `open`, which is told
// whether a missing file may be made; `name` is then the host path opened.
// The name as given is tried first: wherever an entry has it, the case match
// keeps it, so it needs no look of its own. Only when nothing has it is the
// name matched without regard to letter case, and opened (or made) as matched.
template <typename Open>
OpenedFile OpenAnswering(const std::string& hostPath, Open open, std::string& name) {
  name = hostPath;
  const OpenedFile exact = open(hostPath, Missing::kFail);
  if (exact.fd >= 0 || exact.error != ENOENT) return exact;
  name = MatchCase(hostPath);
  return open(name, Missing::kCreate);
}

}  // namespace

FileError ErrorOfErrno(int error, const std::string& hostPath) { return ErrorOf(error, hostPath); }

std::unique_ptr<RecordFile> MakeRecordFile(int fd, bool readOnly) {
  return std::make_unique<PosixRecordFile>(fd, readOnly, ShareMode::kAuto);
}

std::string PosixFileSystem::CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
}

FileResult<std::vector<std::string>> PosixFileSystem::ReadTextLines(const std::string& path) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {{}, host.error};
  // What the case match's own looks found need not be looked at again.
  const MatchedName name = MatchCaseLooking(host.value);
  if (name.absent) return {{}, FileError::kFileNotFound};
  const OpenedFile opened =
      name.found ? OpenTextFile(name.path, name.mode) : OpenTextFile(name.path);
  if (opened.fd < 0) return {{}, ErrorOf(opened.error, name.path)};
  int error = 0;
  const std::string text = ReadBounded(opened.fd, error, opened.size);
  close(opened.fd);
  if (error != 0) return {{}, ErrorOf(error)};
  return {SplitTextLines(text)};
}

FileError PosixFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return host.error;
  const std::string target = MatchCase(host.value);
  const int error = ReplaceWholeFile(target, bytes);
  return error == 0 ? FileError::kNone : ErrorOf(error, target);
}

FileError PosixFileSystem::AppendLine(const std::string& path, std::string_view line) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return host.error;
  std::string name;
  const OpenedFile opened = OpenAnswering(host.value, OpenAppendFileAt, name);
  if (opened.fd < 0) return ErrorOf(opened.error, name);
  const int fd = opened.fd;
  const std::string text = std::string(line) + "\n";
  ssize_t written = -1;
  do {
    written = write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  // A short write to a regular file means the medium is full.
  const FileError error = written < 0                                        ? ErrorOf(errno)
                          : static_cast<std::size_t>(written) == text.size() ? FileError::kNone
                                                                             : FileError::kDiskFull;
  close(fd);
  return error;
}

FileResult<std::unique_ptr<RecordFile>> PosixFileSystem::OpenRecordFile(const std::string& path,
                                                                        LockMode lock,
                                                                        double lockWaitSeconds,
                                                                        ShareMode share) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {nullptr, host.error};
  std::unique_ptr<PosixRecordFile> file;
  const double deadline = MonotonicSeconds() + kReplacedFileWaitSeconds;
  while (true) {
    std::string name;
    const OpenedFile opened = OpenAnswering(host.value, OpenRecordFileAt, name);
    if (opened.fd < 0 && opened.error != ESTALE) return {nullptr, ErrorOf(opened.error, name)};
    if (opened.fd >= 0) {
      file = std::make_unique<PosixRecordFile>(opened.fd, opened.readOnly, share);
      if (!file->Replaced()) break;
      file.reset();
    }
    // The name still leads to the file another machine replaced.
    if (MonotonicSeconds() >= deadline) return {nullptr, ErrorOf(ESTALE)};
    Pause(kReplacedFilePauseSeconds);
  }
  if (FileError error = file->Lock(lock, lockWaitSeconds); error != FileError::kNone) {
    return {nullptr, error};
  }
  return {std::unique_ptr<RecordFile>(std::move(file))};
}

}  // namespace platform::posix
