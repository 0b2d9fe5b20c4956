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

#include <array>
#include <cerrno>
#include <cstdio>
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

std::int64_t ServerSize(int fd) {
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
