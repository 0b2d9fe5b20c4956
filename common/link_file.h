// SPDX-License-Identifier: MIT
// The link file (twelve lines: the drop file, five field maps, six serial
// settings).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/text.h"
#include "platform/files.h"

inline constexpr int kLinkFileLines = 12;
inline constexpr int kFieldMapLines = 5;  // lines 2 to 6

using LinkFile = std::array<Text, kLinkFileLines>;  // lines 1 to 12 as [0] to [11]

// A field map "LL CC WW": where a detail stands in the drop file.
struct FieldMap {
  std::int16_t line = 0;
  std::int16_t column = 0;
  std::int16_t width = 0;
};
// Reads the three two-character groups by the number rule; a missing group
// reads as 0. Nothing when a group lies outside the 16-bit range.
std::optional<FieldMap> SplitFieldMap(std::string_view map);

// The node's serial settings as the door takes them from the link file.
struct LinkSettings {
  std::int16_t parity = 0;    // 0 none, 1 odd, 2 even
  std::int16_t dataBits = 0;  // 7 or 8
  std::int16_t stopBits = 0;
  std::int16_t portIrq = 0;
  std::int16_t flowControl = 0;
  std::int16_t releaseOnExit = 0;
  std::int16_t useFossil = 0;
  Text lockedPort;  // line 10, compared with 1 by the drop-file reading
};

struct LinkFileReading {
  LinkFile lines;  // as far as they were read
  LinkSettings settings;
  // The field maps of lines 2 to 6: name, port, minutes left, graphics, speed.
  std::array<FieldMap, kFieldMapLines> maps;
  // The stage message of the step that failed; nothing when all went well.
  std::optional<Text> failedStage;
  // Why the file could not be opened, when that was the step that failed.
  platform::FileError openError = platform::FileError::kNone;
};

// Reads a node's link file as the door does, with the stage messages "Unknown"
// (opening it), "Not all 10 lines in LINKTO" (its twelve lines and lines 9, 11
// and 12) and "L:2" (lines 7 and 8).
LinkFileReading ReadLinkFile(platform::FileSystem& files, int node);
// The same reading of the link file `fileName`.
LinkFileReading ReadLinkFile(platform::FileSystem& files, const Text& fileName);

// The setup utility's reading: twelve items, one a line, leading blanks
// removed. A value holding a comma or a double quote stays one item, so that a
// load followed by a save never moves a value to another line. kFileError when
// the file holds fewer than twelve lines.
platform::FileResult<LinkFile> ReadLinkItems(platform::FileSystem& files, const Text& fileName);

// Replaces the file with the twelve texts, each followed by CR LF.
platform::FileError WriteLinkFile(platform::FileSystem& files, const Text& fileName,
                                  const LinkFile& lines);
