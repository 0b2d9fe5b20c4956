// SPDX-License-Identifier: MIT
#include "platform/posix/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "platform/posix/posix_write.h"
#include "platform/posix/safe_open.h"

namespace platform::posix {
namespace {

// As the kernel gives up on a chain of links.
constexpr int kMostLinks = 40;
// A temporary file untouched this long belongs to no save under way.
constexpr std::time_t kStaleSeconds = 60;
constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadLink(const std::string& path, std::size_t length) {
  std::string target(length + 1, '\0');
  const ssize_t got = readlink(path.c_str(), target.data(), target.size());
  if (got <= 0 || static_cast<std::size_t>(got) > length) return {};
  target.resize(static_cast<std::size_t>(got));
  return target;
}

// The file a save of `path` replaces: `path`, or the file its links lead to.
// A chain that leads nowhere stops at its last link, which is replaced.
int ResolveTarget(const std::string& path, std::string& target) {
  target = path;
  for (int step = 0; step < kMostLinks; ++step) {
    struct stat link {};
    if (lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
    if (!LinkMayBeFollowed(target, link.st_uid)) return EACCES;
    std::string next = ReadLink(target, static_cast<std::size_t>(link.st_size));
    if (next.empty()) return EIO;
    if (next.front() != '/') next = DirectoryOf(target) + "/" + next;
    struct stat ahead {};
    if (lstat(next.c_str(), &ahead) != 0) return 0;
    target = next;
  }
  return ELOOP;
}

bool IsTemporaryName(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffix || !entry.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  }
  return true;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Fills the temporary file and gives it the old file's owner, group and mode.
int FillTemporary(int fd, std::string_view bytes, const struct stat* old) {
  if (const int error = WriteAllAt(fd, 0, bytes)) return error;
  mode_t mode = static_cast<mode_t>(0666 & ~CurrentUmask());
  if (old != nullptr) {
    // Root may keep both; another user the group, where they belong to it.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      [[maybe_unused]] const int kept = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    mode = old->st_mode & 01777;  // no set-user-ID or set-group-ID
  }
  if (fchmod(fd, mode) != 0) return errno;
  if (fsync(fd) != 0) return errno;
  return 0;
}

// Pushes a rename to the medium. The file is already replaced by then, so
// only a failing medium is worth reporting.
int SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const bool failed = fsync(fd) != 0 && errno == EIO;
  close(fd);
  return failed ? EIO : 0;
}

// The write in place, for a file whose directory takes no new file. The new
// bytes go over the old ones before the file is cut to their length, so the
// file never stands empty.
int WriteInPlace(const std::string& target, std::string_view bytes, int refused) {
  const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refused;
  struct stat status {};
  int error = fstat(fd, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : refused;
  if (error == 0) error = WriteAllAt(fd, 0, bytes);
  if (error == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  const std::string prefix = "." + NameOf(target) + ".";
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat status {};
    if (!IsTemporaryName(name, prefix)) continue;
    if (fstatat(dirfd(listing), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        now - status.st_mtime >= kStaleSeconds) {
      unlinkat(dirfd(listing), name.c_str(), 0);
    }
  }
  closedir(listing);
}

int ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  std::string target;
  if (const int error = ResolveTarget(path, target)) return error;
  RemoveStaleTemporaries(target);
  struct stat old {};
  const bool exists = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string temporary = DirectoryOf(target) + "/." + NameOf(target) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    const int refused = errno;
    if (exists && (refused == EACCES || refused == EPERM)) {
      return WriteInPlace(target, bytes, refused);
    }
    return refused;
  }
  int error = FillTemporary(fd, bytes, exists ? &old : nullptr);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  return SyncDirectory(DirectoryOf(target));
}

}  // namespace platform::posix
