// SPDX-License-Identifier: MIT
#include "platform/posix/network_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform::posix {
namespace {

#if defined(__linux__)
// The magic numbers statfs gives for file systems reached over a network or
// shared by a cluster, as the kernel defines them.
constexpr std::array<unsigned long, 16> kNetworkMagic = {
    0x65735546,  // FUSE: GlusterFS, MooseFS, sshfs, CephFS's and NFS's FUSE clients
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2/3
    0x517B,      // SMB (the old client)
    0x01021997,  // 9p (v9fs)
    0x00C36400,  // Ceph
    0x5346414F,  // AFS (OpenAFS, kAFS)
    0x6B414653,  // kAFS
    0x0BD00BD0,  // Lustre
    0x47504653,  // GPFS (Spectrum Scale)
    0x7461636F,  // OCFS2
    0x01161970,  // GFS2
    0x20030528,  // OrangeFS (PVFS2)
    0x73757245,  // Coda
    0x786F4256,  // VirtualBox shared folders
};
constexpr unsigned long kFuseMagic = 0x65735546;

unsigned long FileSystemMagic(int fd) {
  struct statfs status {};
  if (fstatfs(fd, &status) != 0) return 0;
  return static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
}
#endif

// Reads past the page cache are of whole blocks at block boundaries into
// memory aligned to a block: what the strictest file systems ask.
constexpr std::size_t kBlock = 4096;
// How much a look for the end of the file reads at a time.
constexpr std::size_t kEndSearchBytes = 16 * kBlock;

struct FreeAligned {
  void operator()(char* memory) const { std::free(memory); }
};
using AlignedBytes = std::unique_ptr<char, FreeAligned>;

AlignedBytes AllocateAligned(std::size_t bytes) {
  void* memory = nullptr;
  if (posix_memalign(&memory, kBlock, std::max(bytes, kBlock)) != 0) return nullptr;
  return AlignedBytes(static_cast<char*>(memory));
}

// Fills `buffer` with up to `length` bytes (a whole number of blocks) from
// block-aligned `offset`: the bytes read, fewer only at the end of the file;
// -1 with errno on failure. A read that ends inside a block has reached the
// end of the file, and another read would not be aligned.
ssize_t ReadBlocks(int uncached, std::uint64_t offset, char* buffer, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(uncached, buffer + done, length - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (done % kBlock != 0) break;
  }
  return static_cast<ssize_t>(done);
}

// Where the file ends on the server, read for from block-aligned `from`;
// -1 with errno on failure.
std::int64_t EndFrom(int uncached, std::uint64_t from) {
  const AlignedBytes buffer = AllocateAligned(kEndSearchBytes);
  if (!buffer) {
    errno = ENOMEM;
    return -1;
  }
  for (std::uint64_t at = from;;) {
    const ssize_t got = ReadBlocks(uncached, at, buffer.get(), kEndSearchBytes);
    if (got < 0) return -1;
    at += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < kEndSearchBytes) return static_cast<std::int64_t>(at);
  }
}

}  // namespace

bool OnNetworkFileSystem(int fd) {
#if defined(__linux__)
  const unsigned long magic = FileSystemMagic(fd);
  for (const unsigned long network : kNetworkMagic) {
    if (magic == network) return true;
  }
  return false;
#elif defined(MNT_LOCAL)
  // The BSDs and macOS flag every file system that is not a network one.
  struct statfs status {};
  return fstatfs(fd, &status) == 0 && (status.f_flags & MNT_LOCAL) == 0;
#else
  (void)fd;
  return false;
#endif
}

void DropCachedCopy(int fd) {
#if defined(POSIX_FADV_DONTNEED)
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
  // Asking the server for the size refreshes the one the kernel keeps, which
  // limits every read: a stale size would read another machine's newer
  // records as zero bytes.
  ServerSize(fd);
}

int OpenUncached(int fd) {
#if defined(__linux__) && defined(O_DIRECT)
  // The descriptor's own entry opens the very file again, as another open
  // file: the server is asked to open it, and says when it is gone.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return open(self.c_str(), O_RDONLY | O_DIRECT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
#else
  (void)fd;
  errno = ENOSYS;
  return -1;
#endif
}

ssize_t ReadUncached(int uncached, std::uint64_t offset, char* into, std::size_t length) {
  const std::uint64_t first = offset / kBlock * kBlock;
  const std::size_t skip = static_cast<std::size_t>(offset - first);
  const std::size_t span = (skip + length + kBlock - 1) / kBlock * kBlock;
  const AlignedBytes buffer = AllocateAligned(span);
  if (!buffer) {
    errno = ENOMEM;
    return -1;
  }
  const ssize_t got = ReadBlocks(uncached, first, buffer.get(), span);
  if (got < 0) return -1;
  if (static_cast<std::size_t>(got) <= skip) return 0;
  const std::size_t available = std::min(static_cast<std::size_t>(got) - skip, length);
  std::memcpy(into, buffer.get() + skip, available);
  return static_cast<ssize_t>(available);
}

std::int64_t ServerSize(int fd, int uncached) {
  if (uncached >= 0) {
    // What this machine thinks only says where to start looking.
    struct stat status {};
    if (fstat(fd, &status) != 0) return -1;
    const auto thought = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t from = thought / kBlock * kBlock;
    const std::int64_t end = EndFrom(uncached, from);
    // Nothing from there on: the file is shorter than this machine thought.
    if (end == static_cast<std::int64_t>(from) && from > 0) return EndFrom(uncached, 0);
    return end;
  }
#if defined(__linux__) && defined(AT_STATX_FORCE_SYNC)
  struct statx fresh {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh) == 0) {
    return static_cast<std::int64_t>(fresh.stx_size);
  }
  if (errno != ENOSYS) return -1;
#endif
  struct stat status {};
  if (fstat(fd, &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool LockOnlyOnThisMachine(int fd) {
#if defined(__linux__)
  if (FileSystemMagic(fd) != kFuseMagic) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  // /proc/locks names a file as major:minor:inode, the device in hex.
  char key[64];
  std::snprintf(key, sizeof key, " %02x:%02x:%llu ", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return false;
  bool listed = false;
  char line[256];
  while (!listed && std::fgets(line, sizeof line, locks) != nullptr) {
    listed = std::string(line).find(key) != std::string::npos;
  }
  std::fclose(locks);
  return listed;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace platform::posix
