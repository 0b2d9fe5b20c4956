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
  // 1. Clear the screen, light blue.
  console.Clear();
  console.SetColour(9, 0);
  // 2. The four lines; 3. two empty lines and the end.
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
  // 1. Leading blanks removed, upper case, two blanks appended.
  const std::size_t first = commandLine.find_first_not_of(' ');
  Text line = UpperCase(first == std::string_view::npos ? "" : commandLine.substr(first)) + "  ";
  // 2. The first N.
  const std::size_t n = line.find('N');
  if (n == Text::npos) return std::nullopt;
  // 3. The two characters after it, as a decimal number rounded to a whole one.
  return ToInteger16(std::string_view(line).substr(n + 1, 2)).value_or(0);
}

void ReadMainConfiguration(Door& door) {
  // With a drop file on the command line, a node without its own main
  // configuration file uses node 0's (reading a missing one would create it).
  Text fileName = MainConfigFileName(door.state.nodeNumber);
  if (door.options.dropFile && door.state.nodeNumber != 0 &&
      door.host.files.ReadTextLines(fileName).error == platform::FileError::kFileNotFound) {
    fileName = MainConfigFileName(0);
  }
  auto records = ReadMainRecords(door.host.files, fileName, 1);
  if (!records.ok()) StopOnFileError(door, records.error);
  door.state.doorDirectory = records.value.front();
}

[[noreturn]] void RunDoor(Door& door, std::string_view commandLine) {
  DoorState& s = door.state;
  door.host.console.SetTextArea(24);
  const std::optional<std::int16_t> node = NodeFromCommandLine(commandLine);
  if (!node) ShowUsage(door);
  s.nodeNumber = *node;

  s.bbsName = "Fernhollow";    // 1.
  ReadCallerInfo(door);        // 2. link file, drop file, port
  ReadMainConfiguration(door);  // 3. doorDirectory
  s.statusLineOn = 1;          // 4.
  DrawFrame(door);             // 5. both screens cleared, status line
  RunWall(door);               // 6. the wall, the action, the line
  EndRun(door);                // 7.
}
