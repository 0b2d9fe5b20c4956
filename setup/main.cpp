// nattersetup: the sysop's utility that writes the node configuration files.
#include "platform/make_host.h"
#include "setup/main_menu.h"

int main() {
  // The real host, its console using all 25 rows.
  const auto binding = platform::MakeHost({.textArea = 25});
  platform::Host& host = binding->host();
  // Show the sysop's screen and take the keyboard.
  host.console.SetTextArea(25);
  host.console.StartDisplay();
  host.keyboard.Start();
  // The menu, until Esc ends the utility.
  RunSetup(host);
}
