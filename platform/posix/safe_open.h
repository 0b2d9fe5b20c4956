// SPDX-License-Identifier: MIT
// Opening the files the programs read and write so that no file can make
// them hang, grow without bound or write where they were not meant to: no
// open blocks, a text file is read only when it is a regular file and only up
// to a bound, no file is created through a symbolic link, and a link is
// followed only when its owner is trusted.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace platform::posix {

// The most a text file may hold. Link files and drop files are a few hundred
// bytes; a file past this is no such file (a log, a device, a mistake).
inline constexpr std::size_t kTextFileLimit = kLargestTextFile;

// The type and size of an open file, asked for without its times. A program
// that asks for a file's times, as fstat does, makes the kernel stamp the
// file's next change afresh (and write its inode) rather than leave a stamp
// of the same moment: a thousand nodes writing the visit log, each asking
// first, lost a quarter of their rate to it.
int TypeAndSize(int fd, mode_t& mode, off_t& size);

// The directory part of a host path: "." for a bare name, "/" for the root.
std::string DirectoryOf(const std::string& hostPath);

// Whether the symbolic link `path`, owned by `owner`, may be followed: root
// made it, the program's own user (who could write where it leads anyway),
// or the owner of the directory it lies in, who could have put any file
// there. As the kernel's protected links do in shared directories.
bool LinkMayBeFollowed(const std::string& path, uid_t owner);

// An open descriptor, or the errno that kept it from being made. A file that
// is not a regular file fails with EISDIR (a directory) or EACCES (a FIFO, a
// device, a socket); one too large with EFBIG.
struct OpenedFile {
  int fd = -1;
  int error = 0;
  bool readOnly = false;  // writing was refused; the file is open for reading
  bool created = false;   // the file did not exist and was made by this open
  off_t size = -1;        // its length when it was opened, where that was looked at
};

// Opens an existing regular file for reading, without blocking (a FIFO or a
// device is refused before it is opened, and once more after) and without
// taking it as a controlling terminal. Symbolic links are followed.
OpenedFile OpenTextFile(const std::string& path);
// The same for a path that lstat() just found to be of type `lstatMode`: a
// regular file needs no second look before it is opened, and any other file
// but a symbolic link is refused at once.
OpenedFile OpenTextFile(const std::string& path, mode_t lstatMode);

// Reads the whole of a file opened by OpenTextFile, at most kTextFileLimit
// bytes; the file's text, or EFBIG (or the errno of a failed read) in `error`.
// A read that brings fewer bytes than asked for and ends at `size`, the
// length the open saw, has reached the end: no read is made to find it.
std::string ReadBounded(int fd, int& error, off_t size = -1);

// What an open does about a file that is missing.
enum class Missing {
  kCreate,  // makes it, empty
  kFail,    // fails with ENOENT
};

// Opens a file for reading and writing (for reading alone when writing is
// refused and the file exists), creating it empty when it is missing, without
// blocking and without taking it as a controlling terminal. A symbolic link
// in the last component is followed only when LinkMayBeFollowed says so
// (EACCES otherwise), and a link that leads nowhere is never followed to
// create its target (ENOENT). A file made here is pushed to the medium with its
// directory entry, so it survives a power loss.
OpenedFile OpenRecordFileAt(const std::string& path, Missing missing = Missing::kCreate);

// Opens a regular file for appending (a log), creating it empty when it is
// missing, without blocking. Symbolic links are treated as OpenRecordFileAt
// treats them: followed only when their owner is trusted, never to create;
// a FIFO or a device is refused (EACCES), a FIFO without a reader at once.
OpenedFile OpenAppendFileAt(const std::string& path, Missing missing = Missing::kCreate);

}  // namespace platform::posix
