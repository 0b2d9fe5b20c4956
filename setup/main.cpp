// nattersetup: the sysop's utility that writes the node configuration files.
#include "platform/make_host.h"
#include "setup/main_menu.h"

int main() {
  // 1. The real host, its console using all 25 rows.
  const auto binding = platform::MakeHost({.textArea = 25});
  platform::Host& host = binding->host();
  // 2. The sysop's screen and keyboard.
  host.console.SetTextArea(25);
  host.console.StartDisplay();
  host.keyboard.Start();
  // 3. The menu, until Esc ends the utility.
  RunSetup(host);
}
