// SPDX-License-Identifier: MIT
// The Configuration Menu: three screens, picked with ChooseItem, until Esc.
#include "setup/main_menu.h"

#include <array>
#include <string_view>

#include "setup/link_file_menu.h"
#include "setup/main_config_menu.h"
#include "setup/node_editor.h"
#include "setup/screen_routines.h"

namespace {

constexpr int kMenuIndentLength = 18;
constexpr int kTopRow = 8;

struct MenuRow {
  std::string_view label;
  std::string_view text;
  void (*action)(Setup&);
};

constexpr std::array<MenuRow, 3> kMenu{{
    {"(A)", " Setup SETUP.CFG main configuration", MainConfigMenu},
    {"(B)", " Create LINKTO.BBS to recognize BBS", LinkFileMenu},
    {"(C)", " Setup other NODES for Natterboard", EditNodeConfiguration},
}};

void DrawMenu(Setup& setup) {
  platform::Console& console = setup.host.console;
  // A cleared screen, bright white on black, two empty lines.
  console.SetColour(15, 0);
  console.Clear();
  console.PrintLine("");
  console.PrintLine("");
  // The four titles, centred, each in its colour.
  console.PrintLine(CenterText("Natterboard"));
  console.SetColour(14, 0);
  console.PrintLine(CenterText("Configuration Menu"));
  console.SetColour(6, 0);
  console.PrintLine(CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  console.SetColour(9, 0);
  console.PrintLine(CenterText("Press [ESC] to exit"));
  console.PrintLine("");
  console.PrintLine("");
  // The items, from row 9.
  for (const MenuRow& row : kMenu) ShowMenuItem(setup, row.label, row.text);
}

}  // namespace

void ConfigurationMenu(Setup& setup) {
  while (true) {
    DrawMenu(setup);
    // Esc leaves; an item runs its screen, then the menu is redrawn.
    const int choice = ChooseItem(setup, static_cast<int>(kMenu.size()), kTopRow);
    if (choice == 0) return;
    kMenu[static_cast<std::size_t>(choice - 1)].action(setup);
  }
}

void RunSetup(platform::Host& host) {
  Setup setup(host);
  setup.state.MenuIndent = Text(kMenuIndentLength, ' ');
  // The menu, until Esc.
  ConfigurationMenu(setup);
  // A cleared screen, and the end.
  host.console.Clear();
  host.console.Present();
  host.process.Exit(0);
}
