// SPDX-License-Identifier: MIT
// The demo BBS's command line.
#pragma once

#include <optional>
#include <string>

namespace bbs {

struct Options {
  int port = 2323;  // on 127.0.0.1; 0 lets the system choose (the log names it)
  int nodes = 4;
  std::string dir = ".";   // the BBS directory, where the door runs
  std::string door;        // the NATTER program
  bool utf8 = false;       // send the door's CP437 as UTF-8
  int maxConnections = 0;  // stop after this many connections; 0: never
  int minutesLeft = 60;    // what every caller's drop file gives
};

// The options, or nothing with a one-line reason in `error`; `--help` gives
// nothing with an empty reason.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

std::string Usage();

}  // namespace bbs
