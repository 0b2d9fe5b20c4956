// SPDX-License-Identifier: MIT
// Taking entries off the wall: one entry, or all of them. Each is one locked
// update of the wall (common/wall_file), and with the wall link configured
// the entries still waiting in its journal leave it under the same lock, so
// that they never leave the BBS.
#pragma once

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

// What became of a removed entry on its way to other systems.
enum class LinkFate {
  kNoLink,        // the wall link is not configured here
  kHeldBack,      // it was waiting in NATLINK.JRN and left it: it is never sent
  kMaybeSent,     // an interrupted export took it (NATLINK.OUT): it may have gone
  kNotInJournal,  // not waiting: sent already, or it came from another system
};

struct Removal {
  platform::FileError error = platform::FileError::kNone;
  std::string failedFile;  // the file that failed
  Text heading;            // the two records taken off
  Text line;
  bool empty = false;  // the entry was empty: nothing was written
  LinkFate fate = LinkFate::kNoLink;
};

// The wall with entry `position` (1 the newest, to 8) taken out: the older
// entries move down by one and two records of 80 blanks fill the top, as if
// the oldest had dropped off. Records past the sixteenth stay as they are.
Text WithoutEntry(std::string_view wall, int position);

// Removes entry `position` of the wall in the door directory `directory`
// (a prefix of file names). The journal's line is found by name, action and
// text: the newest such line after the last export marker.
Removal RemoveEntry(platform::FileSystem& files, const Text& directory, int position);

struct Clearing {
  platform::FileError error = platform::FileError::kNone;
  std::string failedFile;
  int entries = 0;      // the entries the wall held
  bool linked = false;  // the wall link is configured here
  int heldBack = 0;     // journal entries that left it unsent
  int maybeSent = 0;    // entries an interrupted export took
};

// Empties the wall (sixteen records of 80 blanks) and takes every entry line
// out of the journal, keeping its export markers.
Clearing ClearWall(platform::FileSystem& files, const Text& directory);
