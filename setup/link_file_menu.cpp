// SPDX-License-Identifier: MIT
// The LINKTO.BBS Creation Menu and its questions.
#include "setup/link_file_menu.h"

#include "common/link_file.h"
#include "common/node_files.h"
#include "setup/screen_routines.h"

namespace {

constexpr int kTopRow = 10;
constexpr int kQuestionRow = 19;

struct SerialQuestion {
  std::array<std::string_view, 3> helpLines;  // the unused ones empty
  std::string_view question;
  std::string_view defaultAnswer;
};

// In link-file order, lines 7 to 12.
constexpr std::array<SerialQuestion, 6> kSerialQuestions{{
    {{"     Modem Setup: Express in Parity,Databits,StopBits order"}, "Your Modem SETUP?", "N81"},
    {{"             IRQ: If your IRQ is standard for the port, (0) will work"},
     "Your IRQ (0 is default, or 2 through 7)",
     "0"},
    {{"     Handshaking: if the default (3) causes trouble, try other values"},
     "Handshaking: 0=None, 1=XON/XOFF, 2=RTS/CTS, 3=Both",
     "3"},
    {{"     Locked Port: Select (1) if your Com Port is locked, (0) otherwise"},
     "Locked Com Port? 0=NO, 1=YES",
     "1"},
    {{"  Vectors: Choose (1) right now.  DO NOT choose 0 unless nothing else works"},
     "Release Vectors upon Exit? 1=Yes, 0=No",
     "1"},
    {{"          Fossil: Choose (1) if a Fossil driver will be in use",
      "                  If Wendlevox refuses to use your Fossil, or if you",
      "        have lockup-problems, try changing this value to (0)"},
     "FOSSIL driver in use? 0=NO, 1=YES",
     "0"},
}};

bool EndsWithSeparator(const Text& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

void DrawLinkFileMenu(Setup& setup) {
  platform::Console& console = setup.host.console;
  // A cleared screen; the title on row 3 in the colour in effect.
  console.Clear();
  console.PrintLine("");
  console.PrintLine("");
  console.PrintLine(CenterText("Natterboard"));
  // The menu's name in yellow and, in brown, how to use it.
  console.SetColour(14, 0);
  console.PrintLine(CenterText("LINKTO.BBS Creation Menu"));
  console.SetColour(6, 0);
  console.PrintLine(CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  // What the menu does for the sysop, in light blue.
  console.SetColour(9, 0);
  console.PrintLine("");
  console.PrintLine(
      CenterText("If your door file format is listed here, you will not need to worry"));
  console.PrintLine(
      CenterText("about the format of the LINKTO.BBS file.  This will be done for you."));
  console.PrintLine("");
  console.PrintLine("");
  // One item per format, rows 11 to 15.
  for (const DropFileFormat& format : kDropFileFormats) {
    ShowMenuItem(setup, format.label, format.menuText);
  }
}

}  // namespace

void LinkFileMenu(Setup& setup) {
  DrawLinkFileMenu(setup);
  // Esc returns at once; a format makes its link file.
  const int choice = ChooseItem(setup, static_cast<int>(kDropFileFormats.size()), kTopRow);
  if (choice == 0) return;
  CreateLinkFile(setup, kDropFileFormats[static_cast<std::size_t>(choice - 1)]);
}

void CreateLinkFile(Setup& setup, const DropFileFormat& format) {
  platform::Console& console = setup.host.console;
  // Every answer is gathered before the file is touched, so that the old file
  // stays whole until the new one is complete.
  LinkFile lines;
  console.SetCursor(kQuestionRow, 1);
  // Line 1: the drop file's directory and its name.
  const Text directory =
      AskDirectory(setup, Text("Path to Drop File ") + Text(format.dropFileName));
  lines[0] = directory + Text(format.dropFileName);
  // Lines 2 to 6: the format's field maps.
  for (std::size_t i = 0; i < format.fieldMaps.size(); ++i) lines[1 + i] = format.fieldMaps[i];
  // Lines 7 to 12: the serial settings.
  AskSerialSettings(setup);
  for (std::size_t i = 0; i < setup.state.serialSettings.size(); ++i) {
    lines[6 + i] = setup.state.serialSettings[i];
  }
  // The whole file at once, replacing the old one.
  const platform::FileError error = WriteLinkFile(setup.host.files, LinkFileName(0), lines);
  if (error != platform::FileError::kNone) StopOnFileError(setup, error);
  console.SetForeground(14);
  console.PrintLine("       A new LINKTO.BBS has now been created.");
  WaitForEnter(setup);
}

Text AskWithDefault(Setup& setup, std::string_view question, std::string_view defaultAnswer) {
  platform::Console& console = setup.host.console;
  // The question in cyan, the default in light cyan between brackets.
  console.SetForeground(3);
  console.Print(Text(question) + " [");
  console.SetForeground(11);
  console.Print(defaultAnswer);
  console.SetForeground(3);
  console.Print("]: ");
  // The typed line, or the default for an empty one.
  const Text answer = ReadLine(setup);
  return answer.empty() ? Text(defaultAnswer) : answer;
}

Text AskDirectory(Setup& setup, std::string_view question) {
  platform::Console& console = setup.host.console;
  // The sysop's directory, the default offered.
  Text answer = AskWithDefault(setup, question, kDefaultDirectory);
  // Offer the trailing backslash that a directory in front of a file name
  // needs.
  if (!EndsWithSeparator(answer)) {
    console.SetForeground(4);
    console.Print(" -=-=- ");
    console.SetForeground(12);
    console.Print("Paths almost always end with a '\\' symbol.  Add it now? ");
    console.SetForeground(14);
    console.Print("(Y/N)");
    if (ReadYesNo(setup) == 'Y') answer += '\\';
  }
  return answer;
}

void AskSerialSettings(Setup& setup) {
  platform::Console& console = setup.host.console;
  for (std::size_t i = 0; i < kSerialQuestions.size(); ++i) {
    const SerialQuestion& row = kSerialQuestions[i];
    console.SetForeground(12);
    // The backslash question ends without a line end: its help starts on a
    // row of its own rather than run on from it.
    if (console.Column() != 1) console.Print("\r");
    for (std::string_view help : row.helpLines) {
      if (!help.empty()) console.PrintLine(help);
    }
    setup.state.serialSettings[i] = AskWithDefault(setup, row.question, row.defaultAnswer);
  }
}
