// SPDX-License-Identifier: MIT
#include "door/wall.h"

#include <utility>

#include "common/link_journal.h"
#include "common/main_config.h"
#include "common/share_setting.h"
#include "common/text.h"
#include "door/run_end.h"
#include "door/terminal/colour_output.h"
#include "door/terminal/input.h"
#include "door/waiting.h"

namespace {

constexpr std::size_t kWallBytes = kWallRecords * kRecordSize;

// Opens the wall file (an absent one is created empty) and stops the run with
// the file error when it cannot be written, so that no caller types a line
// that cannot be kept; then reads records 1 to 16 as one block under a shared
// lock, so that no other node's update is seen half done. What the caller was
// sent goes out before the lock is awaited, and a stop asked for meanwhile
// ends the visit there. The lock is released before anything is shown, so a
// slow caller never holds up the other nodes.
Text ReadWall(Door& door) {
  const Text name = WallFileName(door.state);
  auto opened = OpenDoorFile(door.host.files, name);
  if (!opened.ok()) StopOnFileError(door, opened.error, name);
  std::unique_ptr<platform::RecordFile> file = std::move(opened.value);
  // A write of no bytes changes nothing and fails where writing is refused.
  if (auto error = file->Write(0, {}); error != platform::FileError::kNone) {
    StopOnFileError(door, error, name);
  }
  SendQueuedBeforeWaiting(door);
  const platform::FileError locked = file->Lock(platform::LockMode::kShared, kWallLockWaitSeconds);
  EndIfStopRequested(door);
  if (locked != platform::FileError::kNone) StopOnFileError(door, locked, name);
  auto wall = file->Read(0, kWallBytes);
  if (!wall.ok()) StopOnFileError(door, wall.error, name);
  return std::move(wall.value);
}

}  // namespace

Text WallFileName(const DoorState& state) { return state.doorDirectory + "CONVERS.TXT"; }

void ShowWall(Door& door) {
  // The banner and an empty line.
  Send(door, kWallBanner);
  // The wall file opened, and the sixteen records, their first 78 bytes
  // each, one to a line.
  const Text wall = ReadWall(door);
  for (int r = 0; r < kWallRecords; ++r) {
    Send(door, wall.substr(static_cast<std::size_t>(r) * kRecordSize, kWallShownBytes) + "\r\n");
  }
  // The menu of the nine actions and Quit.
  Send(door,
       "`9  (`!1`9)`0Say `9     (`!2`9)`0Add `9     (`!3`9)`0Reply `9     (`!4`9)`0Ask "
       "`9     (`!5`9)`0Laught  \r\n");
  Send(door,
       "`9  (`!6`9)`0Cry `9     (`!7`9)`0Smile `9   (`!8`9)`0Wink`9       (`!9`9)`0Scream "
       "  `9(`@Q`9)`4uit\r\n");
}

Text ChooseAction(Door& door) {
  DoorState& s = door.state;
  Send(door, "\r\n");
  // The time left as minutes:seconds, cut to 9 columns.
  Text seconds = std::to_string(s.secondsLeft);
  if (seconds.size() < 2) seconds = "0" + seconds;
  const Text time =
      TrimTrailingBlanks(FitText(std::to_string(s.minutesLeft) + ":" + seconds, 9));
  Send(door, "`! Minutes Left: `9" + time + " `9 Enter Your Choice: `7");
  // The sysop may break in with a chat while the key is awaited.
  s.chatState = 1;
  const Text key = GetKey(door);
  s.chatState = 0;
  // End the prompt's line; Enter or no key chooses nothing, any other key is its
  // first character in upper case.
  Send(door, "\r\n");
  if (key.empty() || key.front() == '\r') return {};
  return UpperCase(key.substr(0, 1));
}

void AddWallEntry(Door& door, const Text& text, const Text& heading) {
  // One node at a time: the exclusive lock covers the whole read-shift-write,
  // written with one write so a node stopped at any moment leaves the old
  // wall or the new one. Closing releases the lock.
  WriteBeside journal;
  const Text journalName = door.state.doorDirectory + Text(kJournalName);
  bool journalFailed = false;  // the failure, if any, is the journal's
  if (LinkConfigured(door.host.files, door.state.doorDirectory)) {
    // The wall link takes the entry from its journal. The line is written
    // under the wall's lock, after the wall, and flushed with the wall once
    // the lock is given up: the visit still ends only when both are on the
    // medium. A stop between the wall's write and the line's leaves the entry
    // on the wall alone: natterlink's next export compares the wall with its
    // last look and sends the door's entries that no journal line, import or
    // earlier export accounts for, as long as they are still on the wall.
    const char action = ActionOfHeading(heading);
    // The line carries the visit's time, for the message's date.
    const Text time = door.host.clock.LocalTimestamp();
    journal = [&door, &journalName, &journalFailed, text, action,
               time](std::optional<platform::ShareMode> share) -> WrittenBeside {
      if (action == 0) return {};
      const JournalEntry entry{action, door.state.callerName, text.substr(0, kRecordSize - 2),
                               time};
      WrittenBeside written = WriteToJournal(door.host.files, journalName, entry, share);
      journalFailed = !written.ok();
      return written;
    };
  }
  // What the caller was sent goes out before the lock is awaited.
  SendQueuedBeforeWaiting(door);
  const Text wallName = WallFileName(door.state);
  const platform::FileError error = PostToWall(door.host.files, wallName, {heading, text}, journal);
  if (error != platform::FileError::kNone) {
    StopOnFileError(door, error, journalFailed ? journalName : wallName);
  }
}

void RunWall(Door& door) {
  ShowWall(door);
  const Text action = ChooseAction(door);
  const std::string_view verb = VerbOfAction(action);
  if (verb.empty()) {
    door.state.visitEnd = "quit";
    return;
  }

  // The text step.
  Send(door, " `0What do you wish to say?\r\n");
  Send(door, "`8->");
  DrawInputField(door, 74);
  const Text line = InputLine(door, 73);
  Send(door, "`5\r\n");
  if (line.size() < 3) {
    door.state.visitEnd = "short line";
    Send(door, " `0Tell me more!!!.\r\n");
    return;
  }
  AddWallEntry(door, line, "`%" + door.state.callerName + " " + Text(verb));
  door.state.visitEnd = "entry " + Text(verb.substr(2));  // the verb without its colour code
}
