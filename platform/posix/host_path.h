// SPDX-License-Identifier: MIT
// DOS file names as host paths: drive letters and backslashes translated, and
// names matched without regard to letter case, as DOS matched them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform::posix {

// Turns a DOS path into a host path: a backslash separates directories and a
// leading drive letter with its colon ("C:") stands for the root directory, so
// "C:\NATTER\CONVERS.TXT" is "/NATTER/CONVERS.TXT" and "c:CONVERS.TXT" is
// "/CONVERS.TXT". Native paths come back as they are. An empty name, or one
// holding a zero byte (which would cut the name short at the host), is a bad
// file name.
FileResult<std::string> HostPath(std::string_view dosPath);

// The host path under which an existing file answers to `hostPath`: the exact
// name where it exists; otherwise, component by component, the one directory
// entry that differs only in letter case ("door.sys" for "DOOR.SYS"). Each
// component is taken both as its bytes and as their CP437 text in UTF-8, so
// a directory typed in the setup utility ("Caf\x82") finds the host's "Café",
// and one written in UTF-8 by hand finds it too. From the
// first component without such a unique match on, the rest is kept as given,
// so a new file is created under the name as given and a lookup of an
// ambiguous name fails as not found.
std::string MatchCase(const std::string& hostPath);

// MatchCase's name with what its looks found, so that a caller need not look
// again.
struct MatchedName {
  std::string path;
  // `path` is the name as given and an entry has it; `mode` is that entry's
  // type as lstat() saw it (a symbolic link is not followed).
  bool found = false;
  mode_t mode = 0;
  // The directory that should hold the last component was listed and no entry
  // answers to that component: no such file, in a directory that exists.
  bool absent = false;
};
MatchedName MatchCaseLooking(const std::string& hostPath);

}  // namespace platform::posix
