// SPDX-License-Identifier: MIT
#include "platform/posix/posix_link_host.h"

#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/host_path.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_write.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/safe_open.h"

namespace platform::posix {
namespace {

// Gives the link its host services: the time, other programs' files opened for reading under an
// optional lock, files of its own created whole, text decoded to UTF-32, and lines on the two
// standard streams. Paths go through HostPath first, and failures come back as FileError values.
// The charset converters are state kept between calls, and the umask set here holds for the whole
// process, so it also shapes the files CreateNew makes.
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
    // EACCES and EAGAIN both mean that another process holds a conflicting lock; these and an
    // interruption are worth another try, other errors end the wait at once.
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) return ErrorOfErrno(errno);
    // Tested after an attempt, so a wait of 0 still tries once. With 0.12 seconds the tries come
    // at about 0, 50, 100 and 150 ms, and the last one gives up.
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
  // Without blocking, and only a regular file: a FIFO or a device put in the
  // place of a base must not hold the run (and the link's lock) for good.
  const OpenedFile opened = OpenTextFile(name);
  if (opened.fd < 0) return {nullptr, ErrorOfErrno(opened.error, name)};
  const int fd = opened.fd;
  // The classic lock, if any, goes with the descriptor.
  std::unique_ptr<RecordFile> file = MakeRecordFile(fd, /*readOnly=*/true);
  // A record lock belongs to the process and the file: closing any other descriptor of the same
  // file in this process would release it too.
  if (lockFirstByte) {
    if (FileError error = LockFirstByte(fd, lockWaitSeconds); error != FileError::kNone) {
      return {nullptr, error};
    }
  }
  return {std::move(file)};
}

void PosixOwnFiles::SetCreationMode(unsigned mode) {
  // The umask holds the bits to take away, so mode 0640 sets 0137.
  umask(static_cast<mode_t>(0777 & ~mode));
}

FileError PosixOwnFiles::KeepMode(const std::string& path, unsigned mode) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return host.error;
  const std::string name = MatchCase(host.value);
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) {
    return errno == ENOENT ? FileError::kNone : ErrorOfErrno(errno, name);
  }
  // lstat does not follow a link, so a symbolic link is left alone here, as is a file that already
  // has the mode.
  if (!S_ISREG(status.st_mode) || (status.st_mode & 07777) == mode) return FileError::kNone;
  return chmod(name.c_str(), static_cast<mode_t>(mode)) == 0 ? FileError::kNone
                                                             : ErrorOfErrno(errno, name);
}

// Writes a temporary file in full, syncs it and only then gives it the target name, so a reader
// never finds that name on half the bytes. The value is true when the file was made, and false
// without an error when the name was already taken.
FileResult<bool> PosixOwnFiles::CreateNew(const std::string& path, std::string_view bytes) {
  const FileResult<std::string> host = HostPath(path);
  if (!host.ok()) return {false, host.error};
  const std::string& target = host.value;
  const std::string directory = DirectoryOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  RemoveStaleTemporaries(target);
  std::string temporary = directory + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return {false, ErrorOfErrno(errno, directory + "/")};
  // The permissions a new file gets: mkstemp makes its file for the owner alone.
  const mode_t mask = umask(0);
  umask(mask);
  int error = WriteAllAt(fd, 0, bytes);
  if (error == 0 && fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  bool taken = false;
  if (error == 0 && link(temporary.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) {
      taken = true;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
      // A file system without hard links: a rename that never replaces.
      if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
          0) {
        // The rename used up the temporary name, so nothing is left to unlink below. After link()
        // the file has two names, and removing this one leaves the target.
        temporary.clear();
      } else if (errno == EEXIST) {
        taken = true;
      } else {
        error = errno;
      }
    } else {
      error = errno;
    }
  }
  if (!temporary.empty()) unlink(temporary.c_str());
  if (error != 0) return {false, ErrorOfErrno(error, target)};
  if (taken) return {false};
  // Syncing the directory makes the new name itself last through a crash. A failure here is not
  // reported, as the file already exists under its name.
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {true};
}

PosixCharsets::~PosixCharsets() {
  for (auto& [name, converter] : open_) iconv_close(static_cast<iconv_t>(converter));
}

std::optional<std::u32string> PosixCharsets::Decode(std::string_view name,
                                                    std::string_view bytes) {
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
  for (auto& [opened, held] : open_) {
    // Names are compared as given, so two spellings of one charset get a converter each.
    if (opened == name) converter = static_cast<iconv_t>(held);
  }
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    converter = iconv_open("UTF-32LE", std::string(name).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    open_.emplace_back(std::string(name), converter);
  }
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh start
  std::u32string out;
  std::string in(bytes);
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char buffer[1024];
  // Each turn yields at most 256 characters, 1024 bytes at four each; E2BIG only means the buffer
  // is full. 2000 single-byte letters take eight turns.
  while (fromLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &from, &fromLeft, &to, &toLeft);
    const int failure = done == static_cast<std::size_t>(-1) ? errno : 0;
    // What was converted before a failure is kept first, so a replacement lands in its right
    // place.
    for (const char* at = buffer; at + 4 <= to; at += 4) {
      char32_t code = 0;
      std::memcpy(&code, at, 4);  // UTF-32LE on a little-endian host
      if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) code = __builtin_bswap32(code);
      out += code;
    }
    if (failure == EILSEQ || failure == EINVAL) {
      // No character here, or one cut off at the end: a replacement for the
      // byte, and on after it.
      out += U'\uFFFD';
      // A three-byte UTF-8 character cut after two bytes thus gives two replacements.
      ++from;
      --fromLeft;
    } else if (failure != 0 && failure != E2BIG) {
      return std::nullopt;
    }
  }
  return out;
}

void PosixOutput::Line(std::string_view line) { WriteLine(stdout, line); }
void PosixOutput::ErrorLine(std::string_view line) { WriteLine(stderr, line); }

}  // namespace platform::posix

namespace platform {

std::unique_ptr<LinkHostBinding> MakeLinkHost() {
  return std::make_unique<posix::PosixLinkHost>();
}

}  // namespace platform
