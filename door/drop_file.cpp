// SPDX-License-Identifier: MIT
#include "door/drop_file.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/drop_file_formats.h"
#include "common/link_file.h"
#include "common/node_files.h"
#include "common/number_rule.h"
#include "common/text.h"
#include "door/run_end.h"

namespace {

// The drop file as one detail reads it: opened, read from its start line by
// line into the current line, and closed. The file is read from the disk
// once; each later opening starts again at its first line, as a reopening
// would. A failure ends the door with the stage message under way.
class DropFileReader {
 public:
  DropFileReader(Door& door, Text location) : door_(door), location_(std::move(location)) {}

  void SetStage(Text stage) { stage_ = std::move(stage); }
  [[noreturn]] void Fail() { StopWithMessage(door_, stage_); }

  // Opens the drop file anew, positioned at its start.
  void Open() {
    if (!read_) {
      auto read = door_.host.files.ReadTextLines(location_);
      if (!read.ok()) Fail();
      lines_ = std::move(read.value);
      read_ = true;
    }
    next_ = 0;
  }

  // Reads one line into `line`; past the end is a failure.
  void ReadLine(Text& line) {
    if (next_ >= lines_.size()) Fail();
    line = lines_[next_++];
  }

  // The detail a field map names: L lines read into the current line, then
  // W characters of it from column C.
  Text TakeDetail(const FieldMap& map) {
    for (int i = 0; i < map.line; ++i) ReadLine(currentLine_);
    if (map.column < 1 || map.width < 0) Fail();
    const auto start = static_cast<std::size_t>(map.column - 1);
    if (start >= currentLine_.size()) return {};
    return currentLine_.substr(start, static_cast<std::size_t>(map.width));
  }

  const Text& location() const { return location_; }

 private:
  Door& door_;
  Text location_;
  Text stage_;
  std::vector<Text> lines_;
  bool read_ = false;
  std::size_t next_ = 0;
  Text currentLine_;  // kept from one detail to the next
};

enum MapIndex { kNameMap, kPortMap, kMinutesMap, kGraphicsMap, kSpeedMap };

// DOOR32.SYS line 1: the comm type of a caller on a serial line, on telnet.
constexpr std::int32_t kCommSerial = 1;
constexpr std::int32_t kCommTelnet = 2;

// The file name of a location, without its directory (a slash, a backslash
// or a drive's colon ends the directory).
std::string_view FileNamePart(std::string_view location) {
  const std::size_t cut = location.find_last_of("/\\:");
  return cut == std::string_view::npos ? location : location.substr(cut + 1);
}

// A DOOR32.SYS names a telnet caller's socket: comm type 2 on line 1, the
// socket's number on line 2. The port then goes to that socket, or to the
// BBS's connection when the number names none (such as -1). For a serial
// caller (comm type 1) line 2 is the handle of the port the BBS keeps open:
// the port goes there, or, when it names no open port, as the link file
// says.
void TakeLentLine(Door& door, DropFileReader& drop) {
  if (UpperCase(FileNamePart(drop.location())).find("DOOR32") == Text::npos) return;
  drop.Open();
  Text commType;
  Text handle;
  drop.ReadLine(commType);
  drop.ReadLine(handle);
  const std::int32_t comm = ToInteger32(commType).value_or(0);
  if (comm == kCommSerial) door.port.UseLentPort(ToInteger32(handle).value_or(-1));
  if (comm == kCommTelnet) door.port.UseCallerSocket(ToInteger32(handle).value_or(-1));
}

// The node's link file. With a drop file on the command line, one set of
// files may serve every node: a node without its own link file uses node 0's.
// A link file that cannot be opened ends the door with its stage message and
// a second line: for a missing file, the files looked for and where (the
// current directory, asked of the host only then); for one that is there,
// what was found: a directory, a file too large, or one that cannot be read.
LinkFileReading ReadNodeLinkFile(Door& door) {
  platform::FileSystem& files = door.host.files;
  const int node = door.state.nodeNumber;
  Text tried = LinkFileName(node);
  Text looked = tried;
  LinkFileReading link = ReadLinkFile(files, tried);
  if (link.openError == platform::FileError::kFileNotFound && door.options.dropFile && node != 0) {
    tried = LinkFileName(0);
    link = ReadLinkFile(files, tried);
    looked += " and " + tried;
  }
  if (!link.failedStage) return link;
  if (link.openError == platform::FileError::kNone) StopWithMessage(door, *link.failedStage);
  ShowPlainLine(door, *link.failedStage);
  const Text why = " (" + Text(platform::Describe(link.openError)) + ")";
  if (link.openError == platform::FileError::kFileNotFound ||
      link.openError == platform::FileError::kPathNotFound) {
    StopWithMessage(door, "Looked for " + FileLocation(door, looked) + why);
  }
  const Text location = FileLocation(door, tried);
  const Text found = WhatWasFound(location, link.openError);
  StopWithMessage(door, found.empty() ? location + " cannot be read" + why : found);
}

// The field maps of a drop file named on the command line follow from its
// name; a name that holds no format's key keeps the link file's maps.
void TakeMapsFromName(std::string_view location, std::array<FieldMap, kFieldMapLines>& maps) {
  const DropFileFormat* format = FormatForDropFileName(FileNamePart(location));
  if (!format) return;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    maps[i] = SplitFieldMap(format->fieldMaps[i]).value_or(FieldMap{});
  }
}

void TakeLinkSettings(DoorState& s, const LinkSettings& link) {
  s.parity = link.parity;
  s.dataBits = link.dataBits;
  s.stopBits = link.stopBits;
  s.portIrq = link.portIrq;
  s.flowControl = link.flowControl;
  s.releaseOnExit = link.releaseOnExit;
  s.useFossil = link.useFossil;
}

}  // namespace

std::int32_t NormaliseSpeed(std::int32_t portSpeed) {
  static constexpr std::array<std::int32_t, 6> kRates = {300, 1200, 2400, 4800, 9600, 19200};
  if (portSpeed <= 0) return 0;
  for (std::int32_t rate : kRates) {
    if (portSpeed <= rate) return rate;
  }
  return 38400;
}

void OpenCallerPort(Door& door) {
  DoorState& s = door.state;
  // A caller whose terminal wants UTF-8 gets it from the port. Open the port
  // with the node's settings; port 0 opens nothing.
  if (door.options.utf8) door.port.SpeakUtf8();
  std::string deviceError;
  door.port.OpenPort(s.comPort, s.portIrq, s.dataBits, s.parity, s.stopBits, s.portSpeed,
                     s.flowControl, s.useFossil, deviceError);

  // A local visit is typed at the sysop's terminal; without one (a BBS that
  // gave the door no terminal) it would only wait out the idle limit.
  if (s.comPort <= 0 && !door.host.keyboard.HasTerminal()) {
    StopWithMessage(door, "no sysop terminal for a local visit", 1);
  }

  // The sysop's terminal is standard output unless the caller is on the BBS's
  // connection there: only then does the local side stay dark.
  if (!door.port.OnConnection()) {
    door.host.console.StartDisplay();
    door.host.keyboard.Start();
  }
  if (!deviceError.empty()) {
    ShowPlainLine(door, MaskControls(deviceError));
  }

  // A FOSSIL connection that was asked for must have answered.
  if (s.comPort > 0 && s.useFossil == 1 && s.portIrq != kFossilSignature) {
    StopWithMessage(door, " SYSOP: Fossil was not initialized correctly.");
  }
}

void ReadCallerInfo(Door& door) {
  DoorState& s = door.state;
  // The node's link file first, or node 0's for a drop file named on the
  // command line; a failure ends the door with its own stage message.
  const LinkFileReading link = ReadNodeLinkFile(door);
  TakeLinkSettings(s, link.settings);
  auto maps = link.maps;
  const Text location = door.options.dropFile.value_or(link.lines[0]);
  if (door.options.dropFile) TakeMapsFromName(location, maps);

  // Open the drop file, the command line's or the one the link file names;
  // failing that, ask where it is.
  DropFileReader drop(door, location);
  drop.SetStage("Where's " + drop.location() + " Door file?");
  drop.Open();
  // Any later failure to read or convert a detail is a parse error of that file.
  drop.SetStage("ErrPars " + drop.location() + ".");

  // The caller's name; a DORINFO file holds the last name on the next line.
  s.callerName = drop.TakeDetail(maps[kNameMap]);
  if (UpperCase(drop.location()).find("DORINFO") != Text::npos) {
    Text lastName;
    drop.ReadLine(lastName);
    s.callerName += " " + TrimBlanks(lastName);
  }
  // The COM port. Each detail is counted from the drop file's first line again.
  drop.Open();
  const auto port = ToInteger16(drop.TakeDetail(maps[kPortMap]));
  if (!port) drop.Fail();
  s.comPort = *port;
  // The minutes left, 15 when the map names none; the seconds are always 30.
  drop.Open();
  const FieldMap& minutes = maps[kMinutesMap];
  if (minutes.line > 0 && minutes.column > 0 && minutes.width > 0) {
    const auto value = ToInteger32(drop.TakeDetail(minutes));
    if (!value) drop.Fail();
    s.minutesLeft = *value;
  } else {
    s.minutesLeft = 15;
  }
  s.secondsLeft = 30;
  // The connection speed.
  drop.Open();
  const auto speed = ToInteger32(drop.TakeDetail(maps[kSpeedMap]));
  if (!speed) drop.Fail();
  s.portSpeed = *speed;

  // A locked port keeps the speed it is set to (0 leaves it); a FOSSIL wants a standard rate.
  if (NumberValue(link.settings.lockedPort) == 1 && s.useFossil == 0) s.portSpeed = 0;
  if (s.useFossil == 1) s.portSpeed = NormaliseSpeed(s.portSpeed);
  // The name without blanks at either end, and without control bytes: it
  // goes into the shared wall, and an escape sequence there would act on
  // every later caller's terminal.
  s.callerName = TrimBlanks(PrintableBytes(s.callerName));
  // A DOOR32.SYS drop file may put the caller on a telnet socket or a serial
  // port the BBS lends. Then open
  // the caller's port; only from here on are the carrier checks armed.
  TakeLentLine(door, drop);
  OpenCallerPort(door);
  s.remotePort = s.comPort;
}
