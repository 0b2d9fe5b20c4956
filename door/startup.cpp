// SPDX-License-Identifier: MIT
#include "door/startup.h"

#include "common/main_config.h"
#include "common/node_files.h"
#include "common/number_rule.h"
#include "door/drop_file.h"
#include "door/run_end.h"
#include "door/terminal/status_line.h"
#include "door/wall.h"

namespace {

// The usage branch: shown on the local screen only, nothing opened or sent.
[[noreturn]] void ShowUsage(Door& door) {
  static constexpr std::string_view kUsage[] = {
      "Note: You must now pass a node number to Natterboard, in the",
      "      form Nx.  such as NATTER N0 (for a single-node bbs) or",
      "      NATTER N1, NATTER N2, NATTER N3, NATTER N18 and",
      "      so on.  Read the .docs for info on setting this up.",
  };
  platform::Console& console = door.host.console;
  // A cleared screen, written in light blue.
  console.Clear();
  console.SetColour(9, 0);
  // The usage on the screen and on standard error, two empty lines, and the end.
  for (std::string_view line : kUsage) {
    console.PrintLine(line);
    door.host.process.ReportLine(line);
  }
  console.PrintLine("");
  console.PrintLine("");
  console.Present();
  door.host.process.Exit(0);
}

}  // namespace

Text JoinArguments(int argc, const char* const* argv) {
  Text line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::optional<std::int16_t> NodeFromCommandLine(std::string_view commandLine) {
  // Without leading blanks, in upper case, and with two blanks appended so that two
  // characters always follow the N.
  const std::size_t first = commandLine.find_first_not_of(' ');
  Text line = UpperCase(first == std::string_view::npos ? "" : commandLine.substr(first)) + "  ";
  // The node number follows the first N; a line without one gets the usage.
  const std::size_t n = line.find('N');
  if (n == Text::npos) return std::nullopt;
  // The two characters after it, as a decimal number rounded to a whole one;
  // anything that is not a number is node 0.
  return ToInteger16(std::string_view(line).substr(n + 1, 2)).value_or(0);
}

void ReadMainConfiguration(Door& door) {
  // With a drop file on the command line, a node without its own main
  // configuration file uses node 0's (reading a missing one would create it).
  Text fileName = MainConfigFileName(door.state.nodeNumber);
  if (door.options.dropFile && door.state.nodeNumber != 0 &&
      FileMissing(door.host.files, fileName)) {
    fileName = MainConfigFileName(0);
  }
  auto records = ReadMainRecords(door.host.files, fileName, 1);
  if (!records.ok()) StopOnFileError(door, records.error, fileName);
  door.state.doorDirectory = records.value.front();
}

[[noreturn]] void RunDoor(Door& door, std::string_view commandLine) {
  DoorState& s = door.state;
  door.host.console.SetTextArea(24);
  const std::optional<std::int16_t> node = NodeFromCommandLine(commandLine);
  if (!node) ShowUsage(door);
  s.nodeNumber = *node;

  s.bbsName = "Fernhollow";    // the name on the status line
  ReadCallerInfo(door);        // link file, drop file, port
  ReadMainConfiguration(door);  // the door directory, where the wall is kept
  s.logVisit = true;            // from here on the visit is logged
  s.statusLineOn = 1;          // the frame below draws the status line
  DrawFrame(door);             // both screens cleared, the status line drawn
  RunWall(door);               // the wall, the action, the line
  EndRun(door);                // the port released if the node asks, exit status 0
}
