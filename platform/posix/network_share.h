// SPDX-License-Identifier: MIT
// Record files on a file system that several machines share: which file
// systems are such shares, this machine's cached copy of a file dropped, the
// file's size asked of the server, and whether a lock that was granted holds
// beyond this machine.
#pragma once

#include <cstdint>

namespace platform::posix {

// True when the open file `fd` lies on a file system that other machines
// may reach at the same time: NFS, SMB/CIFS, 9p, Ceph, AFS, Lustre, the
// cluster file systems and every FUSE file system (GlusterFS, MooseFS,
// sshfs, ...), whose server may be anywhere.
bool OnNetworkFileSystem(int fd);

// Drops what this machine's kernel keeps of the file, its pages and its
// size, so that the next read and the next look at the size reach the
// server and see what the other machines wrote.
void DropCachedCopy(int fd);

// The file's size as the server knows it; -1 with errno on failure.
std::int64_t ServerSize(int fd);

// The lock-holds check, for a file on which this process has just been
// granted a lock: true when the lock is known to exist on this machine alone.
// A FUSE file system whose server keeps locks leaves the kernel's lock table
// without them; one that cannot lock (sshfs) has the kernel grant every
// lock itself, so that two machines get the same lock at once, and the
// kernel's table then lists a lock on the file.
bool LockOnlyOnThisMachine(int fd);

}  // namespace platform::posix
