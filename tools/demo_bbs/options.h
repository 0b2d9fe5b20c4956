// SPDX-License-Identifier: MIT
// The demo BBS's command line.
#pragma once

#include <optional>
#include <string>

namespace bbs {

// How the BBS learns whether a caller's terminal wants UTF-8 or CP437.
enum class Charset {
  kDetect,  // asked of the terminal at connect time
  kUtf8,    // --utf8: every caller is taken to want UTF-8
  kCp437,   // --cp437: every caller is taken to want CP437
};

struct Options {
  int port = 2323;  // on 127.0.0.1; 0 lets the system choose (the log names it)
  int nodes = 4;
  std::string dir = ".";  // the BBS directory, where the door runs
  std::string door;       // the NATTER program
  Charset charset = Charset::kDetect;
  int maxConnections = 0;  // stop after this many connections; 0: never
  int minutesLeft = 60;    // what every caller's drop file gives
  bool version = false;    // --version: print the version and end
};

// The options, or nothing with a one-line reason in `error`; `--help` gives
// nothing with an empty reason.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

std::string Usage();
std::string VersionLine();

}  // namespace bbs
