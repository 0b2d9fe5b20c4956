// SPDX-License-Identifier: MIT
#include "platform/posix/posix_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

// Both functions cut what each call took off the front of the view, so a short write resumes at
// the first byte left; empty input succeeds without a system call.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd entry{fd, POLLOUT, 0};
      // A signal that interrupts the sleep is no failure: the loop tries the write again.
      if (poll(&entry, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A zero return sets no errno, and trying again might never end.
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // Of 10 bytes at offset 100, a write of 4 leaves 6 for offset 104.
    offset += static_cast<std::uint64_t>(written);
  }
  return 0;
}

}  // namespace platform::posix
