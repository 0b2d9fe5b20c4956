// SPDX-License-Identifier: MIT
// Replacing a file whole on the host, as the setup utility saves a node's
// files: beside the file that is replaced, keeping what the sysop set on it.
#pragma once

#include <string>
#include <string_view>

namespace platform::posix {

// Replaces the file `path` (a host path, matched already) with `bytes`; 0, or
// the errno of the failure (ENOENT naming `path` or its directory).
//
// Where `path` is a symbolic link, the file it leads to is replaced, in that
// file's directory, and the link stays; a link is followed only when root or
// the owner of its directory made it (EACCES otherwise), and one that leads
// nowhere is replaced itself. The new bytes go to a temporary file beside the
// file, which is pushed to the medium and renamed over it, so a kill leaves
// the old file or the new one; the file keeps its mode, without set-user-ID
// and set-group-ID, and its owner and group where the process may set them.
// Temporary files that an interrupted save left (the file's name between a
// dot and six letters or digits, ours, a minute old) are removed.
//
// Where no temporary file can be made (a directory the sysop cannot write),
// a file the sysop can write is written in place instead: the bytes at its
// start, then cut to their length, then pushed to the medium. A file that
// cannot be written either fails as the temporary file did.
int ReplaceWholeFile(const std::string& path, std::string_view bytes);

// Removes the temporary files that an interrupted save of `target` left: its
// name between a dot and six letters or digits, beside it, ours and a minute
// old.
void RemoveStaleTemporaries(const std::string& target);

}  // namespace platform::posix
