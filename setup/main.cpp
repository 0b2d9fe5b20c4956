// SPDX-License-Identifier: MIT
// nattersetup: the sysop's utility that writes the node configuration files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/make_host.h"
#include "setup/command_line.h"
#include "setup/main_menu.h"

int main(int argc, char** argv) {
  // The options; --help, --version and a wrong argument answer and end
  // before the terminal is looked at.
  const SetupOptions options = ParseSetupOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "nattersetup: %s\n", options.error.c_str());
    return 2;
  }
  if (options.help || options.version) {
    const std::string answer =
        options.help ? std::string(SetupHelpText()) : SetupVersionLine() + "\n";
    std::fputs(answer.c_str(), stdout);
    return 0;
  }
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
