// SPDX-License-Identifier: MIT
// natterlink: carries the wall's entries over FTN echomail, run by the
// sysop's event scheduler before and after the tosser.
#include <string>
#include <vector>

#include "link/link_run.h"
#include "platform/link_host.h"

int main(int argc, char** argv) {
  const auto binding = platform::MakeLinkHost();
  return RunNatterlink(binding->host(), std::vector<std::string>(argv + 1, argv + argc));
}
