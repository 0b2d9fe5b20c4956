// SPDX-License-Identifier: MIT
#include "common/wall_file.h"

#include <array>

#include "common/main_config.h"
#include "common/share_setting.h"

namespace {

constexpr std::size_t kWallBytes = kWallRecords * kRecordSize;

struct Action {
  char key;
  std::string_view verb;
};
constexpr std::array<Action, 9> kActions = {{
    {'1', "`%says"},
    {'2', "`%adds"},
    {'3', "`%replies"},
    {'4', "`%asks"},
    {'5', "`$laughts"},
    {'6', "`1cries"},
    {'7', "`@smiles"},
    {'8', "`0winks"},
    {'9', "`4screams"},
}};

}  // namespace

Text ShiftWall(std::string_view wall, std::string_view heading, std::string_view text) {
  Text shifted(wall.substr(0, kWallBytes));
  shifted.resize(kWallBytes, '\0');
  shifted.erase(0, 2 * kRecordSize);
  shifted += AsRecord(heading);
  shifted += AsRecord("`0" + Text(text));
  return shifted;
}

std::uint64_t WallFingerprint(std::string_view wall) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : wall) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string_view VerbOfAction(std::string_view key) {
  if (key.size() != 1) return {};
  for (const Action& action : kActions) {
    if (action.key == key.front()) return action.verb;
  }
  return {};
}

char ActionOfHeading(std::string_view heading) {
  for (const Action& action : kActions) {
    const std::size_t size = action.verb.size() + 1;
    if (heading.size() >= size && heading.substr(heading.size() - size, 1) == " " &&
        heading.substr(heading.size() - action.verb.size()) == action.verb) {
      return action.key;
    }
  }
  return 0;
}

platform::FileResult<Text> ReadWallRecords(platform::FileSystem& files,
                                           const std::string& wallPath) {
  auto opened = OpenDoorFile(files, wallPath, platform::LockMode::kShared, kWallLockWaitSeconds);
  if (!opened.ok()) return {{}, opened.error};
  return opened.value->Read(0, kWallBytes);
}

platform::FileError UpdateWall(platform::FileSystem& files, const std::string& wallPath,
                               const std::vector<WallEntry>& entries,
                               const std::function<platform::FileError()>& alsoUnderLock) {
  const WallPlan plan = [&entries](const Text&, std::vector<WallEntry>& planned) {
    planned = entries;
    return platform::FileError::kNone;
  };
  return UpdateWallWith(files, wallPath, plan, alsoUnderLock);
}

namespace {

// The locked rewrite for every caller: `alsoUnderLock` runs after the wall
// is written and flushed, still under the lock; `beside` writes under the
// lock after the wall, and is flushed after it, outside the lock.
platform::FileError RewriteLocked(platform::FileSystem& files, const std::string& wallPath,
                                  const WallRewrite& rewrite,
                                  const std::function<platform::FileError()>& alsoUnderLock,
                                  const WriteBeside& beside) {
  using platform::FileError;
  // The setting is read once, before the lock, for the wall and for what
  // goes with it: both lie in the wall's directory.
  const platform::ShareMode share = ReadShareSetting(files, DirectoryOfPath(wallPath));
  auto opened = files.OpenRecordFile(wallPath, platform::LockMode::kExclusive,
                                     kWallLockWaitSeconds, share);
  if (!opened.ok()) return opened.error;
  platform::RecordFile& file = *opened.value;
  auto wall = file.Read(0, kWallBytes);
  if (!wall.ok()) return wall.error;
  const platform::FileResult<bool> rewritten = rewrite(wall.value);
  if (!rewritten.ok()) return rewritten.error;
  const bool write = rewritten.value;
  if (write) {
    if (FileError error = file.Write(0, wall.value); error != FileError::kNone) return error;
  }
  if (alsoUnderLock) {
    // What runs after the write relies on the wall being on the medium first.
    if (write) {
      if (FileError error = file.Flush(); error != FileError::kNone) return error;
    }
    return alsoUnderLock();
  }
  if (!write) return FileError::kNone;
  // What goes with the wall is written while the lock still orders it
  // against the other nodes' writes and the wall link's.
  WrittenBeside written;
  if (beside) written = beside(file.OnNetworkShare() ? std::nullopt : std::optional(share));
  // The next node may go on as soon as the new wall is written: the lock is
  // given up before the flushes, so the flushes of nodes posting at once
  // share the disk's commits instead of following one another. The update
  // still ends only once the wall, and what went with it, is on the medium. On a
  // network share the record file flushes before it lets go, as the next
  // machine reads the server's copy.
  file.Unlock();
  if (FileError error = file.Flush(); error != FileError::kNone) return error;
  if (!written.ok()) return written.error;
  return written.value ? written.value->Flush() : FileError::kNone;
}

// The rewrite that appends `plan`'s entries.
WallRewrite Appending(const WallPlan& plan) {
  return [&plan](Text& wall) -> platform::FileResult<bool> {
    std::vector<WallEntry> entries;
    if (platform::FileError error = plan(wall, entries); error != platform::FileError::kNone) {
      return {false, error};
    }
    for (const WallEntry& entry : entries) wall = ShiftWall(wall, entry.heading, entry.text);
    return {!entries.empty()};
  };
}

}  // namespace

platform::FileError UpdateWallWith(platform::FileSystem& files, const std::string& wallPath,
                                   const WallPlan& plan,
                                   const std::function<platform::FileError()>& alsoUnderLock) {
  return RewriteLocked(files, wallPath, Appending(plan), alsoUnderLock, {});
}

platform::FileError RewriteWall(platform::FileSystem& files, const std::string& wallPath,
                                const WallRewrite& rewrite,
                                const std::function<platform::FileError()>& alsoUnderLock) {
  return RewriteLocked(files, wallPath, rewrite, alsoUnderLock, {});
}

platform::FileError PostToWall(platform::FileSystem& files, const std::string& wallPath,
                               const WallEntry& entry, const WriteBeside& beside) {
  const WallPlan plan = [&entry](const Text&, std::vector<WallEntry>& planned) {
    planned = {entry};
    return platform::FileError::kNone;
  };
  return RewriteLocked(files, wallPath, Appending(plan), {}, beside);
}
