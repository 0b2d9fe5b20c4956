// SPDX-License-Identifier: MIT
// natterwall list and export: the wall read under its shared lock, drawn as
// the door draws it, and written as rows, a page, JSON and a feed.
#include <optional>

#include "common/main_config.h"
#include "common/share_setting.h"
#include "common/wall_file.h"
#include "wall/wall_entries.h"
#include "wall/wall_feed.h"
#include "wall/wall_page.h"
#include "wall/wall_run.h"
#include "wall/wall_screen.h"

namespace {

using platform::FileError;

constexpr std::size_t kWallBytes = kWallRecords * kRecordSize;
// How long a watch waits before it tries a failed export again.
constexpr double kRetrySeconds = 1;

std::string Describe(const std::string& path, FileError error) {
  return path + ": " + std::string(platform::Describe(error));
}

// The sixteen records, read under the wall's shared lock so that no update
// is seen half done. A wall that does not exist yet is empty, and is not
// made here.
platform::FileResult<Text> ReadWall(WallRun& run) {
  platform::FileSystem& files = run.host.files;
  if (files.ReadTextLines(run.WallPath()).error == FileError::kFileNotFound) {
    return {Text(kWallBytes, '\0')};
  }
  return ReadWallRecords(files, run.WallPath());
}

// Whether the banner's two rows are as the door draws them over an empty
// wall, or a record drew on them.
bool BannerUntouched(const WallScreen& drawn) {
  static const WallScreen empty = DrawWall(Text(kWallBytes, '\0'));
  return drawn.screen.cells[0] == empty.screen.cells[0] &&
         drawn.screen.cells[1] == empty.screen.cells[1];
}

// The number of the entry whose heading began on each row; 0 for none.
std::vector<int> EntryNumbers(const WallScreen& drawn) {
  std::vector<int> numbers(static_cast<std::size_t>(platform::Screen::kRows) + 1, 0);
  for (int k = 0; k < kWallRecords / 2; ++k) {
    numbers[static_cast<std::size_t>(drawn.recordRows[static_cast<std::size_t>(2 * k)])] = 8 - k;
  }
  return numbers;
}

// The state of the feed, brought up to date with the wall, under its lock;
// kept until the exports are written so that two exports take turns.
struct SeenWall {
  std::unique_ptr<platform::RecordFile> file;
  WallState state;
};

std::optional<SeenWall> SeeEntries(WallRun& run, const std::vector<WallItem>& items,
                                   std::string& failure) {
  const std::string path = run.directory + Text(kWallStateName);
  auto opened =
      OpenDoorFile(run.host.files, path, platform::LockMode::kExclusive, kWallLockWaitSeconds);
  if (!opened.ok()) {
    failure = Describe(path, opened.error);
    return std::nullopt;
  }
  const std::size_t size = kWallStateRecords * kRecordSize;
  auto bytes = opened.value->Read(0, size);
  if (!bytes.ok()) {
    failure = Describe(path, bytes.error);
    return std::nullopt;
  }
  SeenWall seen{std::move(opened.value), {}};
  seen.state = SeeWall(ParseWallState(bytes.value), items, run.host.calendar.UnixSeconds());
  const Text after = FormatWallState(seen.state);
  if (after != bytes.value) {
    // One write of the whole state, then the flush: a stop leaves the old
    // state or the new one.
    FileError error = seen.file->Write(0, after);
    if (error == FileError::kNone) error = seen.file->Flush();
    if (error != FileError::kNone) {
      failure = Describe(path, error);
      return std::nullopt;
    }
  }
  return seen;
}

// Each form written beside its name and renamed over it.
bool WriteExport(WallRun& run, const std::string& path, std::string_view bytes,
                 std::string& failure) {
  if (path.empty()) return true;
  const FileError error = run.host.files.ReplaceFile(path, bytes);
  if (error != FileError::kNone) failure = Describe(path, error);
  return error == FileError::kNone;
}

bool ExportOnce(WallRun& run, const ExportOptions& options, const Text& wall,
                std::string& failure) {
  const std::vector<WallItem> items = WallItems(wall);
  std::optional<SeenWall> seen = SeeEntries(run, items, failure);
  if (!seen) return false;
  if (!options.html.empty()) {
    const std::optional<std::string> page =
        FillTemplate(options.pageTemplate, WallHtml(DrawWall(wall)), options.title,
                     Rfc3339(seen->state.changed));
    if (!page || !WriteExport(run, options.html, *page, failure)) return false;
  }
  return WriteExport(run, options.json, WallJson(items), failure) &&
         WriteExport(run, options.atom, WallAtom(items, seen->state, options.title), failure);
}

}  // namespace

int ListWall(WallRun& run, bool json) {
  const platform::FileResult<Text> wall = ReadWall(run);
  if (!wall.ok()) return run.Fail(Describe(run.WallPath(), wall.error));
  if (json) {
    std::string text = WallJson(WallItems(wall.value));
    text.pop_back();  // the line end Line adds
    run.host.output.Line(text);
    return kExitDone;
  }
  const WallScreen drawn = DrawWall(wall.value);
  const bool colour = run.host.output.ColourTerminal();
  const std::vector<int> numbers = EntryNumbers(drawn);
  for (int row = BannerUntouched(drawn) ? 3 : 1; row <= drawn.lastRow; ++row) {
    const int number = numbers[static_cast<std::size_t>(row)];
    const std::string gutter = number > 0 ? std::to_string(number) + " " : "  ";
    const std::string cells = colour ? RowInColour(drawn.screen, row) : RowText(drawn.screen, row);
    run.host.output.Line(TrimTrailingBlanks(gutter + cells));
  }
  return kExitDone;
}

int ExportWall(WallRun& run, const ExportOptions& options) {
  platform::WallHost& host = run.host;
  if (options.watch) {
    // Watching starts before the first export, so no change between the two
    // is missed.
    if (const FileError error = host.watcher.Watch(run.WallPath()); error != FileError::kNone) {
      return run.Fail(Describe(run.WallPath(), error));
    }
  }
  std::optional<Text> exported;  // the wall as last exported
  while (true) {
    std::string failure;
    const platform::FileResult<Text> wall = ReadWall(run);
    if (!wall.ok()) {
      failure = Describe(run.WallPath(), wall.error);
    } else if (!exported || *exported != wall.value) {
      // The door opens the wall for writing on every visit: only a wall whose
      // bytes changed is exported again.
      if (ExportOnce(run, options, wall.value, failure)) exported = wall.value;
    }
    if (!options.watch) return failure.empty() ? kExitDone : run.Fail(failure);
    // A watch goes on after a failure, once the first export has worked,
    // and tries again soon.
    if (!failure.empty()) {
      if (!exported) return run.Fail(failure);
      host.output.ErrorLine("natterwall: " + failure);
    }
    const double timeout = failure.empty() ? -1 : kRetrySeconds;
    if (host.watcher.Wait(timeout) == platform::FileWatcher::Event::kStopped) return kExitDone;
  }
}
