// SPDX-License-Identifier: MIT
// natterbbs: a small telnet BBS on 127.0.0.1 for trying the NATTER door with
// several callers at once.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "tools/demo_bbs/bbs_server.h"
#include "tools/demo_bbs/options.h"

int main(int argc, char** argv) {
  // Read the options; --help or a wrong one shows the usage, --version the
  // version.
  std::string error;
  std::optional<bbs::Options> options = bbs::ParseOptions(argc, argv, error);
  if (!options) {
    if (!error.empty()) std::cerr << "natterbbs: " << error << "\n";
    std::cerr << bbs::Usage();
    return error.empty() ? 0 : 2;
  }
  if (options->version) {
    std::cout << bbs::VersionLine() << "\n";
    return 0;
  }
  // Fix the BBS directory and the door as absolute paths: the door runs
  // in the BBS directory, so a relative door path would no longer hold there.
  std::error_code failure;
  options->dir = std::filesystem::absolute(options->dir, failure).lexically_normal().string();
  options->door = std::filesystem::absolute(options->door, failure).lexically_normal().string();
  if (!std::filesystem::is_directory(options->dir, failure)) {
    std::cerr << "natterbbs: no BBS directory " << options->dir << "\n";
    return 2;
  }
  if (access(options->door.c_str(), X_OK) != 0) {
    std::cerr << "natterbbs: cannot run the door " << options->door << " (see --door)\n";
    return 2;
  }
  return bbs::BbsServer(*options).Run();
}
