// SPDX-License-Identifier: MIT
// nattersetup: the sysop's utility that writes the node configuration files.
#include "platform/make_host.h"
#include "setup/main_menu.h"

int main() {
  // The real host, its console using all 25 rows.
  const auto binding = platform::MakeHost({.textArea = 25});
  platform::Host& host = binding->host();
  // The sysop's screen and keyboard; without a terminal for both, no one
  // could see the menu or answer it. The keyboard is looked at first, so
  // that nothing is drawn for no one.
  host.console.SetTextArea(25);
  host.keyboard.Start();
  if (host.keyboard.Live()) host.console.StartDisplay();
  if (!host.keyboard.Live() || !host.console.Shown()) {
    host.process.ReportLine("nattersetup needs a terminal");
    host.process.Exit(1);
  }
  // The menu, until Esc ends the utility.
  RunSetup(host);
}
