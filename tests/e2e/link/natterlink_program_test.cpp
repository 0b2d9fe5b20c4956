// SPDX-License-Identifier: MIT
// The built natterlink on real files: what a sysop sees on a bad
// configuration and in the status, and that neither writes anything.
#include <gtest/gtest.h>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/process_tools.h"

namespace {

// Runs the built natterlink as a child process and compares its text, exit status and effect on
// the door directory with fixed expectations. Most runs go through a shell that joins error output
// to standard output, so one string holds everything the sysop would see. The configuration tests
// take a snapshot of a fresh directory before the runs and compare it afterwards, which catches
// files created as well as files changed.
std::string Natterlink(const e2e::NodeDir& dir, const std::string& arguments, int* status) {
  return e2e::RunCommand({"/bin/sh", "-c",
                          std::string(NATTERLINK_PROGRAM) + " --dir " +
                              e2e::ShellQuote(dir.path()) + " " + arguments + " 2>&1"},
                         status);
}

const char* kConfig =
    "ADDRESS 21:1/100\nUPLINK 21:1/1\nPASSWORD Hush42\nAREA NATTERBOARD\nORIGIN Owl BBS\n"
    "TAG Owl\nPACKETS pkt\nJAM msg/natterboard\n";

TEST(NatterlinkProgram, ABadConfigurationIsOneLineExitTwoNothingWritten) {
  std::string twice(kConfig);
  twice.append("PASSWORD Hush43\n");
  struct Case {
    std::string config;
    std::string output;
  } cases[] = {
      {twice,
       "natterlink: NATLINK.CFG line 9: PASSWORD is given twice\n"},
      {"ADDRESS 21:1/100\nUPLINK 21:1/1\n", "natterlink: NATLINK.CFG: AREA is missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    e2e::NodeDir dir;
    dir.Write("NATLINK.CFG", c.config);
    // Taken after the configuration is written, so anything that differs later was left by one of
    // the three commands.
    const auto before = dir.Snapshot();
    for (const char* command : {"export", "import", "status"}) {
      int status = 0;
      // An exact match, so a second message fails too: the short configuration lacks more than
      // AREA, yet only AREA may be named.
      EXPECT_EQ(Natterlink(dir, command, &status), c.output);
      EXPECT_EQ(status, 2);
    }
    EXPECT_EQ(dir.Snapshot(), before);
  }
  e2e::NodeDir empty;
  int status = 0;
  const std::string missing = Natterlink(empty, "status", &status);
  EXPECT_EQ(status, 2);
  // Here the message carries the full path, unlike the bare file name in the cases above.
  EXPECT_EQ(missing, "natterlink: " + empty.path() + "/NATLINK.CFG: File not found\n");
  EXPECT_TRUE(empty.Snapshot().empty());
}

TEST(NatterlinkProgram, TheStatusShowsThePasswordOnlyAsSet) {
  e2e::NodeDir dir;
  dir.Write("NATLINK.CFG", kConfig);
  const auto before = dir.Snapshot();
  int status = 0;
  const std::string shown = Natterlink(dir, "status", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("password  set\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Hush42"), std::string::npos) << shown;
  EXPECT_EQ(dir.Snapshot(), before);
  // With no command the usage text appears; its first 17 characters are exactly "usage:
  // natterlink".
  EXPECT_EQ(Natterlink(dir, "", &status).substr(0, 17), "usage: natterlink");
  EXPECT_EQ(status, 2);
}

// --help is the sysop's reference at the prompt: the commands, the options,
// the files and the exit statuses, on standard output, with status 0.
TEST(NatterlinkProgram, HelpListsCommandsOptionsFilesAndExitStatuses) {
  e2e::NodeDir dir;
  // Starts at -1 so that a status never filled in cannot pass for success.
  int status = -1;
  const std::string help = e2e::RunCommand({NATTERLINK_PROGRAM, "--help"}, &status);
  EXPECT_EQ(status, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(help.rfind("usage: natterlink [--dir DIR] export|import|status\n", 0), 0u) << help;
  for (const char* item : {"  export ", "  import ", "  status ", "--dir DIR", "--version",
                           "NATLINK.CFG", "NATLINK.JRN", "NATLINK.DAT", "NATLINK.OUT",
                           "NATLINK.LCK", "CONVERS.TXT", "PACKETS", "JAM", "Exit status: 0"}) {
    EXPECT_NE(help.find(item), std::string::npos) << item << "\n" << help;
  }
  EXPECT_TRUE(dir.Snapshot().empty());
}

}  // namespace
