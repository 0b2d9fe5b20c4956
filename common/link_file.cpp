// SPDX-License-Identifier: MIT
// Reading and writing the link file (twelve text lines).
#include "common/link_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/node_files.h"
#include "common/number_rule.h"

namespace {

// The stage messages of the door's reading: each names the step under way.
constexpr std::string_view kStageOpen = "Unknown";
constexpr std::string_view kStageLines = "Not all 10 lines in LINKTO";
constexpr std::string_view kStageModem = "L:2";

// Line `number` of the link file, counted from 1.
const Text& Line(const LinkFile& lines, int number) {
  return lines[static_cast<std::size_t>(number - 1)];
}

// Converts a line by the number rule into a 16-bit setting; false when the
// value lies outside the 16-bit range.
bool TakeSetting(const Text& line, std::int16_t& setting) {
  const std::optional<std::int16_t> value = ToInteger16(line);
  if (!value) return false;
  setting = *value;
  return true;
}

// The twelve lines, the switches of lines 12, 11 and 9, and the five field
// maps; false when the file is short or a value lies out of range.
bool TakeLinesAndMaps(const std::vector<Text>& fileLines, LinkFileReading& reading) {
  if (fileLines.size() < static_cast<std::size_t>(kLinkFileLines)) return false;
  std::copy_n(fileLines.begin(), kLinkFileLines, reading.lines.begin());
  LinkSettings& settings = reading.settings;
  if (!TakeSetting(Line(reading.lines, 12), settings.useFossil)) return false;
  if (!TakeSetting(Line(reading.lines, 11), settings.releaseOnExit)) return false;
  if (!TakeSetting(Line(reading.lines, 9), settings.flowControl)) return false;
  for (int map = 0; map < kFieldMapLines; ++map) {
    const std::optional<FieldMap> split = SplitFieldMap(Line(reading.lines, map + 2));
    if (!split) return false;
    reading.maps[static_cast<std::size_t>(map)] = *split;
  }
  return true;
}

// The modem setup: parity, data bits and stop bits from line 7 (read in
// upper case, a missing character counting as none), the IRQ from line 8.
bool TakeModemSetup(LinkFileReading& reading) {
  const Text modem = UpperCase(Line(reading.lines, 7));
  LinkSettings& settings = reading.settings;
  const char parityLetter = modem.empty() ? '\0' : modem[0];
  settings.parity = parityLetter == 'E' ? 2 : parityLetter == 'O' ? 1 : 0;
  settings.dataBits = modem.size() > 1 && modem[1] == '7' ? 7 : 8;
  settings.stopBits = 0;
  if (modem.size() > 2 && !TakeSetting(modem.substr(2, 1), settings.stopBits)) return false;
  if (!TakeSetting(Line(reading.lines, 8), settings.portIrq)) return false;
  settings.lockedPort = Line(reading.lines, 10);
  return true;
}

LinkFileReading Failed(LinkFileReading reading, std::string_view stage) {
  reading.failedStage = Text(stage);
  return reading;
}

}  // namespace

std::optional<FieldMap> SplitFieldMap(std::string_view map) {
  // The groups stand at characters 1-2, 4-5 and 7-8; a group the text does
  // not reach reads as empty, so as 0.
  const auto group = [map](std::size_t start) {
    return start < map.size() ? ToInteger16(map.substr(start, 2)) : std::optional<std::int16_t>(0);
  };
  const std::optional<std::int16_t> line = group(0), column = group(3), width = group(6);
  if (!line || !column || !width) return std::nullopt;
  return FieldMap{*line, *column, *width};
}

LinkFileReading ReadLinkFile(platform::FileSystem& files, int node) {
  return ReadLinkFile(files, LinkFileName(node));
}

LinkFileReading ReadLinkFile(platform::FileSystem& files, const Text& fileName) {
  LinkFileReading reading;
  // The link file must open.
  const platform::FileResult<std::vector<Text>> fileLines = files.ReadTextLines(fileName);
  if (!fileLines.ok()) {
    reading.openError = fileLines.error;
    return Failed(std::move(reading), kStageOpen);
  }
  // Its twelve lines, the switches of lines 12, 11 and 9, the maps of lines 2 to 6.
  if (!TakeLinesAndMaps(fileLines.value, reading)) return Failed(std::move(reading), kStageLines);
  // The modem setup from line 7 and the IRQ from line 8.
  if (!TakeModemSetup(reading)) return Failed(std::move(reading), kStageModem);
  return reading;
}

platform::FileResult<LinkFile> ReadLinkItems(platform::FileSystem& files, const Text& fileName) {
  const platform::FileResult<std::vector<Text>> fileLines = files.ReadTextLines(fileName);
  if (!fileLines.ok()) return {{}, fileLines.error};
  if (fileLines.value.size() < static_cast<std::size_t>(kLinkFileLines)) {
    return {{}, platform::FileError::kFileError};
  }
  // Each line is one item, so a comma or a double quote in a value stays in
  // it and no later value moves onto another setting. The drop file's
  // location is taken whole, blanks inside it included, without the blanks
  // that end its line.
  LinkFile items;
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = TrimLeadingBlanks(fileLines.value[i]);
  items[0] = TrimTrailingBlanks(items[0]);
  return {items};
}

platform::FileError WriteLinkFile(platform::FileSystem& files, const Text& fileName,
                                  const LinkFile& lines) {
  Text bytes;
  for (const Text& line : lines) bytes += line + "\r\n";
  return files.ReplaceFile(fileName, bytes);
}
