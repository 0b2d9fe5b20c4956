// SPDX-License-Identifier: MIT
// The node editor: entry prompt, loading, the page of nine options and its
// commands (1-9 change, L load, S save, Q quit).
#include "setup/node_editor.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/drop_file_formats.h"
#include "common/link_file.h"
#include "common/main_config.h"
#include "common/node_files.h"
#include "common/number_rule.h"
#include "setup/screen_routines.h"

namespace {

constexpr int kMainRecords = 5;
constexpr int kScreenWidth = 80;
constexpr int kLegendRow = 21;
constexpr int kPromptRow = 23;
constexpr int kCommandColumn = 7;
constexpr std::size_t kLongestCommand = 3;
constexpr std::size_t kLongestEntryAnswer = 3;
constexpr std::size_t kLongestNodeAnswer = 2;
constexpr double kLastNode = 99;

// The working copy of one node while the editor runs; the six serial
// settings are the utility's shared texts.
struct NodeEditor {
  Setup& setup;
  Text dropFilePath;
  Text dropFileName;
  FieldMaps fieldMaps;
  std::vector<Text> mainRecords;
};

enum class Held { kDoorDirectory, kDropFileName, kDropFilePath, kSerialSetting };

struct Option {
  std::string_view label;  // its number and its text, in colour 9
  bool valueBelow;         // the value stands on the next row after four blanks
  int row;                 // where the value is edited
  int column;
  Held held;
  std::size_t setting;  // for a serial setting: its index in link-file order
};

// Handshaking is shown before the IRQ, which the file holds first.
constexpr std::array<Option, 9> kOptions{{
    {" 1) Full Path to Natterboard Directory:", true, 4, 5, Held::kDoorDirectory, 0},
    {" 2) Name of DROP file: ", false, 5, 24, Held::kDropFileName, 0},
    {" 3) Path to the DROP file:", true, 7, 5, Held::kDropFilePath, 0},
    {" 4) Modem Setup (such as N81, E71, etc...): ", false, 8, 45, Held::kSerialSetting, 0},
    {" 5) Handshaking (0=none,1=XON,XOFF,2=RTS,CTS,3=Both): ", false, 9, 55, Held::kSerialSetting,
     2},
    {"6) IRQ for this node (0=default for the port): ", false, 10, 48, Held::kSerialSetting, 1},
    {"7) Com Port Locked or Speed pre-set? (1=Yes, 0=No): ", false, 11, 53, Held::kSerialSetting,
     3},
    {"8) Release Vectors upon Exit (1=Yes, 0=No) Note: Probably YES: ", false, 12, 64,
     Held::kSerialSetting, 4},
    {"9) FOSSIL driver will be in use? (1=Yes, 0=No): ", false, 13, 49, Held::kSerialSetting, 5},
}};

constexpr std::array<std::string_view, 14> kEntryText{
    " Okay, now comes an important part, which you can skip if you just have",
    " a single-node BBS.  The setup files for node 0 are LINKTO.BBS and",
    " SETUP.CFG.  Other nodes will have LINKTO.x and SETUP.x such",
    " as LINKTO.4 and SETUP.4 for node #4.  (Note: There will be NO",
    " SETUP.0 or LINKTO.0, as the 0-node files are named .CFG and .BBS)",
    " You also must call NATTER with an Nx command, NATTER N0 or",
    " NATTER N1 or NATTER N18 and so on...",
    "",
    " You can load any available node setup files now, and edit them if you",
    " need, then save them as either the same node config, or another node",
    " config.  In this manner, you can rapidly duplicate your setup files",
    " for each node, and change anything you need to for the configuration",
    " of each node.",
    "",
};

constexpr std::array<std::string_view, 5> kNotFoundText{
    "To set-up Configuration information for the remaining nodes,",
    "you must first create LINKTO.BBS and SETUP.CFG which are for the",
    "first node.  In other words, you'll load up node 0 to begin with and",
    "then edit (if needed) the info and save it as node 1, then node 2, and",
    "so on.  You may also pull up a node config, if it already exists.",
};

// Each part of the command legend with its colour.
constexpr std::array<std::pair<std::string_view, int>, 8> kLegend{{
    {"1-9 ", 15},
    {"= Change Option, ", 10},
    {"S ", 15},
    {"= Save as Node#, ", 10},
    {"L ", 15},
    {"= Load existing Node# ", 10},
    {"Q ", 15},
    {"= Quit/Abort", 10},
}};

Text& HeldText(NodeEditor& editor, const Option& option) {
  switch (option.held) {
    case Held::kDoorDirectory:
      return editor.mainRecords[0];
    case Held::kDropFileName:
      return editor.dropFileName;
    case Held::kDropFilePath:
      return editor.dropFilePath;
    case Held::kSerialSetting:
      break;
  }
  return editor.setup.state.serialSettings[option.setting];
}

// The host takes a name such as LINKTO.2.5 that DOS refused: a node value
// with a fraction names no file.
platform::FileError NodeNameError(double value) {
  return value == RoundHalfEven(value) ? platform::FileError::kNone
                                       : platform::FileError::kBadFileName;
}

// The not-found screen, which ends the utility with the screen as drawn.
[[noreturn]] void NodeFilesMissing(Setup& setup) {
  platform::Console& console = setup.host.console;
  // What the sysop must create first.
  console.Clear();
  console.SetForeground(9);
  for (std::string_view line : kNotFoundText) console.PrintLine(line);
  console.PrintLine("");
  console.PrintLine("");
  // Which node could not be loaded.
  console.SetForeground(10);
  console.PrintLine("Setup files for node " + std::to_string(setup.state.currentNode) +
                    " could not be found.");
  console.PrintLine("");
  console.PrintLine("");
  console.Present();
  setup.host.process.Exit(0);
}

// A value as the page shows it: cut to what its row holds from its column,
// short of the last column, whose character would move the cursor to the
// next row and every later option down with it. The value itself stays whole.
Text ShownValue(const Text& value, const Option& option) {
  return value.substr(0, static_cast<std::size_t>(kScreenWidth - option.column));
}

void DrawPage(NodeEditor& editor) {
  platform::Console& console = editor.setup.host.console;
  // The node number between two rules.
  console.Clear();
  console.SetForeground(14);
  console.Print("------- ");
  console.SetForeground(10);
  console.Print("NODE " + std::to_string(editor.setup.state.currentNode) + " ");
  console.SetForeground(14);
  console.PrintLine("-------");
  console.PrintLine("");
  // The nine options, rows 3 to 13.
  for (const Option& option : kOptions) {
    console.SetForeground(9);
    console.Print(option.label);
    if (option.valueBelow) console.Print("\r    ");
    console.SetForeground(10);
    console.PrintLine(ShownValue(HeldText(editor, option), option));
  }
  console.PrintLine("");
  // The commands.
  console.SetCursor(kLegendRow, 1);
  for (const auto& [text, colour] : kLegend) {
    console.SetForeground(colour);
    console.Print(text);
  }
}

// The drop file's location, split behind its last ":" or "\" into path and
// name.
void SplitDropFileLocation(NodeEditor& editor, const Text& location) {
  std::size_t separator = location.size();
  for (std::size_t i = 0; i < location.size(); ++i) {
    if (location[i] == ':' || location[i] == '\\' || location[i] == '/') separator = i + 1;
  }
  editor.dropFilePath = location.substr(0, separator);
  editor.dropFileName = location.substr(separator);
}

// Loads the node that `value` names and draws its page. False when the link
// file names no drop file, and the editor returns to the menu.
bool LoadNode(NodeEditor& editor, double value) {
  Setup& setup = editor.setup;
  platform::FileSystem& files = setup.host.files;
  // Until the page is drawn, a bad node name or an unreadable file ends on the
  // not-found screen.
  setup.state.currentNode = static_cast<std::int16_t>(RoundHalfEven(value));
  setup.host.console.Clear();
  if (NodeNameError(value) != platform::FileError::kNone) NodeFilesMissing(setup);
  // The link file's twelve items.
  const platform::FileResult<LinkFile> link = ReadLinkItems(files, LinkFileName(value));
  if (!link.ok()) NodeFilesMissing(setup);
  for (std::size_t i = 0; i < editor.fieldMaps.size(); ++i) editor.fieldMaps[i] = link.value[1 + i];
  for (std::size_t i = 0; i < setup.state.serialSettings.size(); ++i) {
    setup.state.serialSettings[i] = link.value[6 + i];
  }
  // The drop file's location, whole, under two characters returning to the
  // menu: a directory with a blank in it ("/srv/my bbs/") must come back from
  // a save as it was.
  const Text& location = link.value[0];
  if (location.size() < 2) return false;
  // Its path and its name.
  SplitDropFileLocation(editor, location);
  // The main configuration records; a missing file is created, empty.
  platform::FileResult<std::vector<Text>> records =
      ReadMainRecords(files, MainConfigFileName(value), kMainRecords);
  if (!records.ok()) NodeFilesMissing(setup);
  editor.mainRecords = std::move(records.value);
  editor.mainRecords.resize(kMainRecords);
  DrawPage(editor);
  return true;
}

// Asks a node number at the cursor. Nothing when the answer is longer than
// `longest` characters or its value lies outside 0 to 99.
std::optional<double> AskNodeValue(Setup& setup, std::size_t longest) {
  const Text answer = ReadLine(setup);
  if (answer.size() > longest) return std::nullopt;
  const double value = NumberValue(answer);
  if (value < 0 || value > kLastNode) return std::nullopt;
  return value;
}

// The command prompt on row 23; gives the typed command.
Text ReadCommand(Setup& setup) {
  platform::Console& console = setup.host.console;
  console.SetCursor(kPromptRow, 1);
  console.SetForeground(14);
  console.Print(" -==>" + Text(73, ' '));
  console.SetCursor(kPromptRow, kCommandColumn);
  return ReadLine(setup);
}

// Changes the option numbered `value` in place; Enter alone keeps its text.
void EditOption(NodeEditor& editor, double value) {
  platform::Console& console = editor.setup.host.console;
  console.SetForeground(12);
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (value != static_cast<double>(i + 1)) continue;
    const Option& option = kOptions[i];
    console.SetCursor(option.row, option.column);
    Text& held = HeldText(editor, option);
    const Text remembered = held;
    held = ReadLine(editor.setup);
    if (held.empty()) held = remembered;
  }
}

// The L command. False when the editor returns to the menu.
bool LoadOtherNode(NodeEditor& editor) {
  platform::Console& console = editor.setup.host.console;
  console.SetCursor(kPromptRow, 1);
  console.SetForeground(14);
  console.Print("  View/Edit configuration of which existing Node? (0-99): ");
  const std::optional<double> value = AskNodeValue(editor.setup, kLongestNodeAnswer);
  if (!value) return false;
  return LoadNode(editor, *value);
}

void StopOnFailure(Setup& setup, platform::FileError error) {
  if (error != platform::FileError::kNone) StopOnFileError(setup, error);
}

// The S command. False when the editor returns to the menu.
bool SaveNode(NodeEditor& editor) {
  Setup& setup = editor.setup;
  platform::Console& console = setup.host.console;
  // Ask which node to save as.
  console.SetCursor(kPromptRow, 1);
  console.SetForeground(13);
  console.Print("Save this information as which Node? (0-99) <enter> alone = cancel: ");
  console.SetForeground(12);
  const Text answer = ReadLine(setup);
  // An empty, long or out-of-range answer cancels the save.
  const double value = NumberValue(answer);
  if (answer.empty() || answer.size() > kLongestNodeAnswer || value < 0 || value > kLastNode) {
    return true;
  }
  // A node value with a fraction names no file, and stops the utility.
  StopOnFailure(setup, NodeNameError(value));
  // The field maps of a drop-file format the name shows.
  ApplyDropFileDefaults(editor.fieldMaps, editor.dropFileName);
  // The link file, replaced whole.
  LinkFile lines;
  lines[0] = editor.dropFilePath + editor.dropFileName;
  for (std::size_t i = 0; i < editor.fieldMaps.size(); ++i) lines[1 + i] = editor.fieldMaps[i];
  for (std::size_t i = 0; i < setup.state.serialSettings.size(); ++i) {
    lines[6 + i] = setup.state.serialSettings[i];
  }
  StopOnFailure(setup, WriteLinkFile(setup.host.files, LinkFileName(value), lines));
  // Records 1 to 5; records past 5 stay.
  StopOnFailure(setup,
                WriteMainRecords(setup.host.files, MainConfigFileName(value), editor.mainRecords));
  // The node just saved, on its page.
  return LoadNode(editor, value);
}

void RunCommands(NodeEditor& editor) {
  while (true) {
    // A command of more than three characters is ignored.
    const Text command = ReadCommand(editor.setup);
    if (command.size() > kLongestCommand) continue;
    // A number 1 to 9 changes that option.
    const double value = NumberValue(command);
    if (value >= 1 && value <= 9) {
      EditOption(editor, value);
      continue;
    }
    // L loads, S saves; Q and anything else go back to the menu.
    const Text upper = UpperCase(command);
    const char first = upper.empty() ? '\0' : upper[0];
    if (first == 'L') {
      if (!LoadOtherNode(editor)) return;
    } else if (first == 'S') {
      if (!SaveNode(editor)) return;
    } else {
      return;
    }
  }
}

}  // namespace

void EditNodeConfiguration(Setup& setup) {
  platform::Console& console = setup.host.console;
  NodeEditor editor{setup, {}, {}, {}, {}};
  // What the editor is for.
  console.Clear();
  console.SetForeground(2);
  for (std::string_view line : kEntryText) console.PrintLine(line);
  // Which node; a long or out-of-range answer returns to the menu.
  console.SetForeground(12);
  console.Print("  View/Edit configuration of which existing Node? (0-99): ");
  const std::optional<double> value = AskNodeValue(setup, kLongestEntryAnswer);
  if (!value) return;
  // Its files, then its page and the commands.
  if (!LoadNode(editor, *value)) return;
  RunCommands(editor);
}

void ApplyDropFileDefaults(FieldMaps& fieldMaps, std::string_view dropFileName) {
  const DropFileFormat* format = FormatForDropFileName(dropFileName);
  if (!format) return;
  for (std::size_t i = 0; i < fieldMaps.size(); ++i) fieldMaps[i] = format->fieldMaps[i];
}
