// nattersetup: the sysop's utility that writes the node configuration files.
#include "setup/main_menu.h"
#if defined(_WIN32)
#include "platform/windows/windows_host.h"
using NativeHost = platform::windows::WindowsHost;
#else
#include "platform/posix/posix_host.h"
using NativeHost = platform::posix::PosixHost;
#endif

int main() {
  // 1. The real host, its console using all 25 rows.
  NativeHost native(25);
  platform::Host& host = native.host();
  // 2. The sysop's screen and keyboard.
  host.console.SetTextArea(25);
  host.console.StartDisplay();
  host.keyboard.Start();
  // 3. The menu, until Esc ends the utility.
  RunSetup(host);
}
