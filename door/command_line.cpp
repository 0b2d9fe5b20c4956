// SPDX-License-Identifier: MIT
#include "door/command_line.h"

#ifndef NATTER_VERSION
// Used when the build defines no version. The value must be a string literal, because VersionLine
// joins it to the literal before it.
#define NATTER_VERSION "unknown"
#endif

// Options are picked out wherever they stand, and the other arguments are joined into the command
// line afterwards. The first error returns at once, before that join, with the options read so far
// kept.
DoorOptions ParseDoorOptions(const std::vector<std::string>& arguments) {
  static constexpr std::string_view kDropFileIs = "--dropfile=";
  DoorOptions options;
  // These views point into `arguments`, so they hold just as long as that vector does.
  std::vector<std::string_view> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--dropfile" || argument == "-D") {
      // The size test must come first, as it keeps arguments[i + 1] within the vector. Whatever
      // follows is taken as the path, even a text that looks like an option.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        options.error = Text(argument) + " needs the drop file's path (NATTER --help)";
        return options;
      }
      // The increment steps over the path, so the loop does not read it again as an argument. A
      // later drop file option replaces an earlier one.
      options.dropFile = arguments[++i];
    } else if (argument.starts_with(kDropFileIs)) {
      if (argument.size() == kDropFileIs.size()) {
        options.error = "--dropfile needs the drop file's path (NATTER --help)";
        return options;
      }
      options.dropFile = Text(argument.substr(kDropFileIs.size()));
    } else if (argument == "--utf8") {
      options.utf8 = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      // An unknown option lands here too and is passed on as part of the command line, not
      // refused.
      rest.push_back(argument);
    }
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // One blank goes between arguments and none at the ends: "--utf8 N1 X" leaves "N1 X".
    if (i > 0) options.commandLine += ' ';
    options.commandLine += rest[i];
  }
  return options;
}

std::string_view HelpText() {
  return "Usage: NATTER [OPTIONS] Nx\n"
         "The Natterboard door for one caller on node x (0 to 99), as a BBS starts it:\n"
         "NATTER N1, NATTER N18. It reads the node's LINKTO and SETUP files from the\n"
         "current directory and the drop file that the link file names.\n"
         "\n"
         "Options:\n"
         "  -D, --dropfile PATH  read the caller from this drop file instead of the one\n"
         "                       the link file names; its field maps follow from its\n"
         "                       name (CALLINFO, CHAIN.TXT, DOOR.SYS, DORINFO, DOOR32),\n"
         "                       and a node without its own LINKTO.n or SETUP.n uses\n"
         "                       LINKTO.BBS and SETUP.CFG\n"
         "      --utf8           speak UTF-8 to the caller instead of CP437\n"
         "      --help           print this help and end\n"
         "      --version        print the version and end\n";
}

Text VersionLine() {
  return "NATTER (Natterboard) " NATTER_VERSION;
}
