// SPDX-License-Identifier: MIT
// The wall file shared by every node, and by the wall link: sixteen 80-byte
// records, the eight newest entries as heading and text pairs, and the one
// locked update that appends entries to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

inline constexpr int kWallRecords = 16;
// The banner above the wall and the empty line under it, in colour codes.
inline constexpr std::string_view kWallBanner =
    "                      `1\xB0\xB1\xB2\xDB `%Natterboard `1\xDB\xB2\xB1\xB0\r\n\r\n";
// How much of a record the wall shows: its first 78 bytes.
inline constexpr std::size_t kWallShownBytes = 78;
inline constexpr double kWallLockWaitSeconds = 5;

// The wall after one entry: records 3 to 16 moved up to 1 to 14, the heading
// as record 15 and the text code and text as record 16.
Text ShiftWall(std::string_view wall, std::string_view heading, std::string_view text);

// A fingerprint of a wall's bytes, or of any bytes (64-bit FNV-1a).
std::uint64_t WallFingerprint(std::string_view wall);

// The verb an action key writes into the heading; empty for no action.
std::string_view VerbOfAction(std::string_view key);
// The action key ('1' to '9') whose verb ends `heading` after a blank; 0 when
// none does.
char ActionOfHeading(std::string_view heading);

struct WallEntry {
  Text heading;
  Text text;  // without the text code, which the update puts in front
};

// Appends `entries`, oldest first, as one update of the whole wall file at
// `wallPath`: under the exclusive lock (waited for at most
// kWallLockWaitSeconds) the sixteen records are read, shifted in memory and
// written back with one write and a flush, so that a program stopped at any
// moment leaves the old wall or the new one. The lock is given up between the
// write and the flush, so that nodes posting at once share their flushes (on
// a network share only after the flush); the update returns once the wall is
// on the medium. The wall is opened in the share mode of its directory's
// NATSHARE.CFG. `alsoUnderLock`, when given,
// runs after the write and its flush while the lock is still held; its
// failure is the update's. Entries may be empty, to run `alsoUnderLock` alone
// under the lock.
platform::FileError UpdateWall(platform::FileSystem& files, const std::string& wallPath,
                               const std::vector<WallEntry>& entries,
                               const std::function<platform::FileError()>& alsoUnderLock = {});

// The same update, with the entries chosen under the lock: `plan` sees the
// sixteen records as they are and fills `entries`; its failure stops the
// update before anything is written.
using WallPlan = std::function<platform::FileError(const Text& wall, std::vector<WallEntry>& entries)>;
platform::FileError UpdateWallWith(platform::FileSystem& files, const std::string& wallPath,
                                   const WallPlan& plan,
                                   const std::function<platform::FileError()>& alsoUnderLock = {});

// The same update for any change of the sixteen records: `rewrite` sees them
// as they are (1280 bytes, what the file lacks as zero bytes) and may change
// them in place; they are written back when its value is true. Its failure
// stops the update before anything is written. What it does besides runs
// under the exclusive lock, before the wall is written.
using WallRewrite = std::function<platform::FileResult<bool>(Text& wall)>;
platform::FileError RewriteWall(platform::FileSystem& files, const std::string& wallPath,
                                const WallRewrite& rewrite,
                                const std::function<platform::FileError()>& alsoUnderLock = {});

// The sixteen records (1280 bytes, what the file lacks as zero bytes), read
// under the wall's shared lock so that no update is seen half done, the
// wall opened as UpdateWall opens it. A missing wall is created, empty.
platform::FileResult<Text> ReadWallRecords(platform::FileSystem& files,
                                           const std::string& wallPath);

// A write made under the wall's lock just after the wall's own, and pushed
// to the medium with it once the lock is given up: the open file it wrote,
// not yet flushed (null when it had nothing to write), or its failure. It is
// handed the share mode the wall was opened in, which the directory's
// NATSHARE.CFG sets for every file beside the wall, so that it need not read
// the setting again under the lock. On a network share it is handed none and
// reads the setting itself: looking through the directory for it is what
// shows the share's client a file that another machine put in its place.
using WrittenBeside = platform::FileResult<std::unique_ptr<platform::RecordFile>>;
using WriteBeside = std::function<WrittenBeside(std::optional<platform::ShareMode> share)>;

// A node's post: `entry` appended as UpdateWall appends it, and `beside`
// run under the lock after the wall's write. The lock is then given up, and
// the wall and the file `beside` wrote are flushed in that order, outside
// it, so that the flushes of nodes posting at once share the disk's commits.
// The post returns once both are on the medium. A failure of `beside` is
// the post's; the wall, already written, is still flushed.
platform::FileError PostToWall(platform::FileSystem& files, const std::string& wallPath,
                               const WallEntry& entry, const WriteBeside& beside);
