// SPDX-License-Identifier: MIT
// The SETUP.CFG Creation Menu and its one question.
#include "setup/main_config_menu.h"

#include <vector>

#include "common/main_config.h"
#include "common/node_files.h"
#include "setup/link_file_menu.h"
#include "setup/screen_routines.h"

namespace {

constexpr int kTopRow = 7;

void DrawMainConfigMenu(Setup& setup) {
  platform::Console& console = setup.host.console;
  // Light magenta on black, a cleared screen, the title on row 3.
  console.SetColour(13, 0);
  console.Clear();
  console.PrintLine("");
  console.PrintLine("");
  console.PrintLine(CenterText("Natterboard"));
  // The menu's name in yellow and, in brown, how to use it.
  console.SetColour(14, 0);
  console.PrintLine(CenterText("SETUP.CFG Creation Menu"));
  console.SetColour(6, 0);
  console.PrintLine(CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  // Rows 6 and 7 empty.
  console.SetColour(0, 0);
  console.PrintLine("");
  console.PrintLine("");
  // The one item, on row 8.
  ShowMenuItem(setup, "(A)", " Continue with creation of SETUP.CFG");
}

}  // namespace

void MainConfigMenu(Setup& setup) {
  platform::Console& console = setup.host.console;
  DrawMainConfigMenu(setup);
  // Esc returns writing nothing.
  if (ChooseItem(setup, 1, kTopRow) == 0) return;
  // Room for the question.
  console.PrintLine("");
  console.PrintLine("");
  console.PrintLine("");
  // The door directory, where the door keeps its wall.
  const Text directory = AskDirectory(setup, "Path to Natterboard directory");
  // Record 1 alone; the file is touched only now that the answer is
  // complete, and its other records stay.
  const platform::FileError error =
      WriteMainRecords(setup.host.files, MainConfigFileName(0), std::vector<Text>{directory});
  if (error != platform::FileError::kNone) StopOnFileError(setup, error);
  // Back to the menu at once: no message, no key awaited.
}
