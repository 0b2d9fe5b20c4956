// SPDX-License-Identifier: MIT
// Record files on a file system that several machines share: which file
// systems are such shares, this machine's cached copy of a file dropped or
// read past, the file's size as the server has it, and whether a lock that
// was granted holds beyond this machine.
#pragma once

#include <sys/types.h>

#include <cstddef>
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

// A second open file of the open file `fd`, for reading alone, whose reads
// never come from this machine's page cache (O_DIRECT): they reach the
// server. -1 with errno where the file system or the host has no such reads,
// ESTALE when the file that `fd` names is no longer the one its name names
// (another machine replaced it).
int OpenUncached(int fd);

// Reads at most `length` bytes at `offset` through `uncached` (from
// OpenUncached) into `into`; fewer only at the server's end of the file.
// The reads are of whole aligned blocks, as such reads must be on some file
// systems. -1 with errno on failure.
ssize_t ReadUncached(int uncached, std::uint64_t offset, char* into, std::size_t length);

// The file's size as the server knows it; -1 with errno on failure. With
// `uncached` (from OpenUncached), it is found by reading to the server's end
// of the file from the block where this machine thinks it ends: a share's
// client may answer a question about the size from a cache of its own
// (GlusterFS's metadata cache does, for a second), so that a file another
// machine just appended to would look shorter than it is. Without, it is
// asked of the server, which may be such a cache.
std::int64_t ServerSize(int fd, int uncached = -1);

// The lock-holds check, for a file on which this process has just been
// granted a lock: true when the lock is known to exist on this machine alone.
// A FUSE file system whose server keeps locks leaves the kernel's lock table
// without them; one that cannot lock (sshfs) has the kernel grant every
// lock itself, so that two machines get the same lock at once, and the
// kernel's table then lists a lock on the file.
bool LockOnlyOnThisMachine(int fd);

}  // namespace platform::posix
