// SPDX-License-Identifier: MIT
// natterwall: the sysop's tool for the wall: list, remove, clear, export.
#include <string>
#include <vector>

#include "platform/wall_host.h"
#include "wall/wall_run.h"

int main(int argc, char** argv) {
  const auto binding = platform::MakeWallHost();
  return RunNatterwall(binding->host(), std::vector<std::string>(argv + 1, argv + argc));
}
