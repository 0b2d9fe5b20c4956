// SPDX-License-Identifier: MIT
#include "platform/posix/safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::posix {

int TypeAndSize(int fd, mode_t& mode, off_t& size) {
#if defined(__linux__) && defined(STATX_TYPE)
  struct statx asked {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &asked) == 0) {
    mode = asked.stx_mode;
    size = static_cast<off_t>(asked.stx_size);
    return 0;
  }
  if (errno != ENOSYS) return -1;
#endif
  struct stat status {};
  if (fstat(fd, &status) != 0) return -1;
  mode = status.st_mode;
  size = status.st_size;
  return 0;
}

namespace {

// Every open of ours: no wait for a FIFO's other end or a line's carrier, no
// controlling terminal, nothing left open in a program started later.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The errno for a file of this type that is not a regular file; 0 for one.
int NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EACCES;
}

// Keeps `opened` only when its descriptor is a regular file, with its length.
OpenedFile KeepRegular(OpenedFile opened) {
  if (opened.fd < 0) return opened;
  mode_t mode = 0;
  off_t size = 0;
  const int error = TypeAndSize(opened.fd, mode, size) != 0 ? errno : NotRegular(mode);
  opened.size = size;
  if (error == 0) return opened;
  close(opened.fd);
  return {-1, error};
}

// Opens read-write, or read-only when writing is refused.
OpenedFile OpenForUpdate(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDWR | flags);
  if (fd >= 0) return {fd};
  const int refused = errno;
  if (refused != EACCES && refused != EROFS) return {-1, refused};
  const int readFd = open(path.c_str(), O_RDONLY | flags);
  if (readFd >= 0) return {readFd, 0, true};
  return {-1, errno == ENOENT ? ENOENT : refused};
}

// Pushes a new file and the directory entry that names it to the medium.
void SyncNewFile(int fd, const std::string& path) {
  fsync(fd);
  const int directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

}  // namespace

bool LinkMayBeFollowed(const std::string& path, uid_t owner) {
  if (owner == 0 || owner == geteuid()) return true;
  struct stat directory {};
  return stat(DirectoryOf(path).c_str(), &directory) == 0 && directory.st_uid == owner;
}

std::string DirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

OpenedFile OpenTextFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {-1, errno};
  return OpenTextFile(path, status.st_mode);
}

OpenedFile OpenTextFile(const std::string& path, mode_t lstatMode) {
  // A link is looked at again where it leads; for any other entry lstat()
  // and stat() see the same type.
  if (S_ISLNK(lstatMode)) return OpenTextFile(path);
  if (const int error = NotRegular(lstatMode)) return {-1, error};
  const int fd = open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return {-1, errno};
  return KeepRegular({fd});
}

std::string ReadBounded(int fd, int& error, off_t size) {
  // Read straight into the text, in pieces: a drop file is a few hundred
  // bytes, and a buffer of the whole limit would be written over (and kept
  // resident) for each file. The first piece is the size the file had when
  // it was opened and one byte more, to see whether it grew since.
  constexpr std::size_t kPiece = 4096;
  std::string text;
  error = 0;
  std::size_t piece = size > 0 ? std::min(static_cast<std::size_t>(size) + 1, kPiece) : kPiece;
  while (text.size() <= kTextFileLimit) {
    const std::size_t room = std::min(piece, kTextFileLimit + 1 - text.size());
    const std::size_t used = text.size();
    text.resize(used + room);
    const ssize_t got = read(fd, text.data() + used, room);
    const int readError = errno;
    text.resize(used + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && readError == EINTR) continue;
    if (got < 0) error = readError == EAGAIN ? EACCES : readError;
    if (got <= 0) break;
    if (static_cast<std::size_t>(got) < room && size > 0 &&
        text.size() == static_cast<std::size_t>(size)) {
      break;  // a short read that ends where the file did when it was opened
    }
    piece = kPiece;
  }
  if (error == 0 && text.size() > kTextFileLimit) error = EFBIG;
  if (error != 0) text.clear();
  return text;
}

OpenedFile OpenRecordFileAt(const std::string& path, Missing missing) {
  // A name that another process makes or removes between our looks is looked
  // at again; a few turns settle any honest race.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // An existing file that is not a link.
    OpenedFile opened = OpenForUpdate(path, O_NOFOLLOW | kOpenFlags);
    if (opened.fd >= 0) return opened;
    if (opened.error == ELOOP) {
      // A link: followed only when its owner is trusted, never to create.
      struct stat link {};
      if (lstat(path.c_str(), &link) != 0) continue;
      if (!S_ISLNK(link.st_mode)) continue;
      if (!LinkMayBeFollowed(path, link.st_uid)) return {-1, EACCES};
      return OpenForUpdate(path, kOpenFlags);
    }
    if (opened.error != ENOENT || missing == Missing::kFail) return opened;
    // A missing file is made here, and only here: O_EXCL fails on any name
    // that appeared meanwhile, a link included, rather than follow it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
    if (fd >= 0) {
      SyncNewFile(fd, path);
      return {fd, 0, false, true};
    }
    if (errno != EEXIST) return {-1, errno};
  }
  return {-1, EAGAIN};
}

OpenedFile OpenAppendFileAt(const std::string& path, Missing missing) {
  constexpr int kAppend = O_WRONLY | O_APPEND | kOpenFlags;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // An existing file that is not a link.
    int fd = open(path.c_str(), kAppend | O_NOFOLLOW);
    if (fd >= 0) return KeepRegular({fd});
    if (errno == ELOOP) {
      // A link: followed only when its owner is trusted, never to create.
      struct stat link {};
      if (lstat(path.c_str(), &link) != 0) continue;
      if (!S_ISLNK(link.st_mode)) continue;
      if (!LinkMayBeFollowed(path, link.st_uid)) return {-1, EACCES};
      fd = open(path.c_str(), kAppend);
      return fd >= 0 ? KeepRegular({fd}) : OpenedFile{-1, errno};
    }
    if (errno != ENOENT || missing == Missing::kFail) return {-1, errno};
    // A missing file is made here, and never through a link that appeared.
    fd = open(path.c_str(), kAppend | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0) return {fd, 0, false, true};
    if (errno != EEXIST) return {-1, errno};
  }
  return {-1, EAGAIN};
}

}  // namespace platform::posix
