// SPDX-License-Identifier: MIT
#include "setup/command_line.h"

#ifndef NATTER_VERSION
// Used when the build defines no version. Any replacement must also be a string literal, because
// SetupVersionLine joins it to its neighbour at compile time.
#define NATTER_VERSION "unknown"
#endif

SetupOptions ParseSetupOptions(const std::vector<std::string>& arguments) {
  SetupOptions options;
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      // The first unknown argument ends the parsing, but flags already set stay set: "--help x
      // --version" leaves help true, version false and the error filled. Callers must therefore
      // test error before the flags, as main does.
      options.error = "unknown argument " + Text(argument) + " (nattersetup --help)";
      return options;
    }
  }
  return options;
}

std::string_view SetupHelpText() {
  // The adjacent literals form one static string, so the returned view stays valid after the call.
  // The text carries its own final line end, whereas main adds one to the version line.
  return "Usage: nattersetup\n"
         "The Natterboard setup utility: a full-screen menu that writes the node files\n"
         "of the NATTER door in the current directory. Run it where the BBS starts the\n"
         "door, in a terminal of 80x25 (24 rows leave out the top row).\n"
         "\n"
         "  (B) LINKTO.BBS  node 0's link file: the drop file, its field maps for one of\n"
         "                  the formats CALLINFO.BBS, CHAIN.TXT, DORINFO1.DEF, DOOR.SYS\n"
         "                  and DOOR32.SYS, and the line settings\n"
         "  (A) SETUP.CFG   node 0's main configuration: the door directory, where the\n"
         "                  wall CONVERS.TXT is kept\n"
         "  (C) NODES       the node editor: a node's two files saved as LINKTO.n and\n"
         "                  SETUP.n for nodes 1 to 99, with any value changed\n"
         "Up and Down move, Enter or a letter takes an item, Esc ends the utility.\n"
         "\n"
         "Options:\n"
         "      --help     print this help and end\n"
         "      --version  print the version and end\n"
         "\n"
         "Exit status: 0 after Esc or the not-found screen, 1 on a file error or without\n"
         "a terminal, 2 for a wrong argument, 130 when stopped by a signal.\n";
}

Text SetupVersionLine() {
  return "nattersetup (Natterboard) " NATTER_VERSION;
}
