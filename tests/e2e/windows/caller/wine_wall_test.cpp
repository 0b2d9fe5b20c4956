// SPDX-License-Identifier: MIT
// NATTERWALL.EXE under Wine: the wall listed through a pipe, an entry taken
// off the wall and out of the link's journal, and an export that follows the
// wall until Ctrl-C at the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/windows/caller/wine_visit.h"

namespace e2e {
namespace {

// Two entries and a matching journal are set up, then the tool runs twice to its end through
// RunWallTool while a third instance keeps watching in a WineVisit. The short runs are judged by
// their piped output and exit status, the watcher by the files it exports. All share one directory
// and the order matters: the first export must show the entry before it is removed, or its later
// absence would prove nothing.
constexpr double kWineStep = 30;

// Builds two records, heading then text; the last entry in the file is the one the tool numbers 1.
std::string Entry(const std::string& name, const std::string& verb, const std::string& text) {
  return Record("`%" + name + " " + verb) + Record("`0" + text);
}

// NATTERWALL.EXE with `arguments` run to its end in `directory`, its output
// through a pipe; its exit status as Windows reports it in `status`.
std::string RunWallTool(const NodeDir& dir, const std::vector<std::string>& arguments,
                        int* status) {
  const std::string runDirectory = MakeTempDirectory("natter-wine-");
  const std::string statusFile = runDirectory + "/status";
  std::vector<std::string> program = {NATTER_WINDOWS_WALL};
  program.insert(program.end(), arguments.begin(), arguments.end());
  // The shell changes directory first because the tests pass "--dir ." to the tool, and every word
  // is quoted so that the shell hands it on unchanged.
  std::string command = "cd " + ShellQuote(dir.path()) + " && WINEPREFIX=" +
                        ShellQuote(NATTER_WINE_PREFIX) + " WINEDEBUG=-all";
  for (const std::string& word : UnderTestBbs(program, statusFile)) command += " " + ShellQuote(word);
  // A shell reports a command killed by signal n as 128 + n, for example 137 for SIGKILL, so below
  // only a value under 128 counts as a normal exit.
  int unixStatus = -1;
  const std::string output = RunCommand({"sh", "-c", command}, &unixStatus);
  *status = ProgramStatus(statusFile, {true, unixStatus < 128, unixStatus}).code;
  // The status file lies in this directory, so it has to be read before the tree goes.
  RemoveTree(runDirectory);
  return output;
}

// Only sleeps between checks and takes in no console output, since the condition is about files.
bool Eventually(const std::function<bool()>& done) {
  return PumpUntil(done, kWineStep, [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); });
}

TEST(WineWallTool, ListsRemovesAndFollowsTheWall) {
  NodeDir dir;
  dir.Write("CONVERS.TXT", std::string(12 * 80, '\0') + Entry("Ann", "`%says", "first \xB0") +
                               Entry("Rude", "`4screams", "abuse"));
  dir.Write("NATLINK.CFG", "ADDRESS 21:1/100\r\n");
  // The journal holds the byte B0h as the four characters \xB0, unlike the raw byte on the wall.
  dir.Write("NATLINK.JRN", "1\tAnn\tfirst \\xB0\r\n9\tRude\tabuse\r\n");

  int status = -1;
  const std::string listed = RunWallTool(dir, {"--dir", ".", "list"}, &status);
  EXPECT_EQ(status, 0) << listed;
  EXPECT_NE(listed.find("2 Ann says\r\n  first ░\r\n1 Rude screams\r\n  abuse"), std::string::npos)
      << listed;

  WineVisit watch;
  watch.StartWallTool(dir.path(), {"--dir", ".", "export", "--watch", "--json", "wall.json",
                                   "--html", "wall.html"});
  ASSERT_TRUE(Eventually([&] { return dir.Exists("wall.json") && dir.Exists("wall.html"); }))
      << watch.Errors();
  EXPECT_NE(dir.Read("wall.json").find("\"name\": \"Rude\""), std::string::npos);
  EXPECT_TRUE(dir.Read("wall.html").ends_with("</html>\n"));

  const std::string removed = RunWallTool(dir, {"--dir", ".", "remove", "1"}, &status);
  EXPECT_EQ(status, 0) << removed;
  EXPECT_NE(removed.find("removed entry 1, Rude screams: abuse"), std::string::npos) << removed;
  EXPECT_EQ(dir.Read("NATLINK.JRN"), "1\tAnn\tfirst \\xB0\r\n");
  // Polled, because the watcher rewrites its export in its own time after the removal has
  // returned.
  EXPECT_TRUE(Eventually([&] { return dir.Read("wall.json").find("Rude") == std::string::npos; }))
      << dir.Read("wall.json");

  watch.TypeAtConsole("\x03");
  const ExitStatus ended = watch.WaitForExit(kWineStep);
  EXPECT_TRUE(ended.IsExit(0)) << ended.Describe() << "\nstderr: " << watch.Errors()
                               << "\nconsole: " << watch.Console();
}

}  // namespace
}  // namespace e2e
