// SPDX-License-Identifier: MIT
// NATSHARE.CFG, the door directory's share setting: how every program that
// updates the directory's wall and journal (the door, natterlink,
// natterwall) keeps them whole when the directory is shared by several
// machines. It lies beside the wall, so that every machine and every program
// on the directory follows the same one. Its first word, in any case:
//   AUTO     the file system under the directory decides (as without the file)
//   NETWORK  the directory is shared by several machines, whatever it lies on
//   LOCAL    every program runs on this one machine, whatever it lies on
// Blank lines and lines starting with ";" are passed over. Any other word
// counts as NETWORK, the mode that loses nothing wherever the wall lies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

inline constexpr std::string_view kShareSettingName = "NATSHARE.CFG";

// The mode that a share setting file's lines name.
platform::ShareMode ParseShareSetting(const std::vector<std::string>& lines);
// The mode that `directory`'s NATSHARE.CFG names; kAuto without one. A file
// that is there but cannot be read counts as NETWORK.
platform::ShareMode ReadShareSetting(platform::FileSystem& files, const Text& directory);

// The directory part of `path`, its last separator ('\', '/' or a drive's
// ':') kept: what the door directory is to a file in it.
Text DirectoryOfPath(std::string_view path);

// Opens a record file of a door directory (the wall, the journal) in the
// share mode its directory's NATSHARE.CFG sets, then takes `lock`, waiting at
// most `lockWaitSeconds`.
platform::FileResult<std::unique_ptr<platform::RecordFile>> OpenDoorFile(
    platform::FileSystem& files, const std::string& path,
    platform::LockMode lock = platform::LockMode::kNone, double lockWaitSeconds = 0);

// Every byte of a door directory's file (the journal, the link's pending
// export), opened as OpenDoorFile opens it: on a network share as the server
// has it, to its end there. A missing file is created, empty.
platform::FileResult<std::string> ReadDoorFile(platform::FileSystem& files,
                                               const std::string& path);
