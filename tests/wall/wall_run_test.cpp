// SPDX-License-Identifier: MIT
#include "wall/wall_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fakes/fake_wall_host.h"
#include "tests/wall/wall_fixture.h"
#include "wall/wall_feed.h"

namespace {

using walltest::Entry;
using walltest::FullWall;

// Drives the natterwall command line from arguments to exit status, with a fake host standing in
// for files, console, clock and file watcher. Each test puts files into the fake through File,
// calls Run, then checks the status, the captured output and error lines and the files left
// behind. One fake lasts for a whole test, so lines and files pile up over several runs; a test
// clears them or looks at the last line where an earlier run would blur the result. File makes an
// empty file when the path is absent, so tests for a missing file ask the map's count instead.
struct Natterwall : ::testing::Test {
  fakes::FakeWallHost fake;
  int Run(const std::vector<std::string>& arguments) { return RunNatterwall(fake.host, arguments); }
  std::string& File(const std::string& path) { return fake.files.files[path]; }
};

TEST_F(Natterwall, UsageErrorsExitTwoAndWriteNothing) {
  // Positions run from 1 to 8, so 0 and 9 are the nearest wrong ones on either side. The other
  // rows cover a missing or unknown command, a missing or extra argument, an option that does not
  // fit the command, and a repeated command or option.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"show"},
      {"remove"},
      {"remove", "0"},
      {"remove", "9"},
      {"remove", "x"},
      {"remove", "1", "2"},
      {"export"},
      {"export", "--watch"},
      {"export", "--html"},
      {"list", "--title", "T"},
      {"list", "list"},
      {"--dir", "D", "--dir", "E", "list"},
  };
  for (const auto& arguments : wrong) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Cleared on each round, so that the first error line below belongs to these arguments and not
    // to the row before.
    fake.output.errors.clear();
    EXPECT_EQ(Run(arguments), kExitUsage);
    ASSERT_FALSE(fake.output.errors.empty());
    // Searching backwards from offset 0 can match only at the very start, so this is a test for a
    // prefix; the usage text after it is free to change.
    EXPECT_EQ(fake.output.errors.front().rfind("usage: natterwall", 0), 0u);
  }
  // Checked after the whole table: one file made by any of the wrong calls would still be here.
  EXPECT_TRUE(fake.files.files.empty());
  EXPECT_EQ(Run({"--help"}), kExitDone);
  EXPECT_EQ(Run({"--version"}), kExitDone);
  EXPECT_EQ(fake.output.lines.back(), "natterwall (Natterboard) 0.1.0");
}

TEST_F(Natterwall, TheDoorDirectoryComesFromSetupCfgAsTheDoorReadsIt) {
  EXPECT_EQ(Run({"list"}), kExitFailed);
  ASSERT_EQ(fake.output.errors.size(), 1u);
  EXPECT_EQ(fake.output.errors[0].rfind("natterwall: SETUP.CFG: File not found", 0), 0u);
  EXPECT_EQ(fake.files.files.count("SETUP.CFG"), 0u) << "not made";
  // The setting ends in a backslash, and the wall is then looked for directly behind it, as
  // C:\NATTER\CONVERS.TXT.
  File("SETUP.CFG") = AsRecord("C:\\NATTER\\");
  File("C:\\NATTER\\CONVERS.TXT") = walltest::Wall({Entry("Ann", '1', "hi")});
  EXPECT_EQ(Run({"list"}), kExitDone);
  // The list has two lines for each of eight entries, with position 8 first and position 1 last. A
  // single entry therefore stands at indexes 14 and 15, below seven empty ones.
  EXPECT_EQ(fake.output.lines[14], "1 Ann says");
  EXPECT_EQ(fake.output.lines[15], "  hi");
  EXPECT_EQ(fake.output.lines.size(), 16u);
}

TEST_F(Natterwall, ListInColourOnATerminalAndAsJson) {
  File("D/CONVERS.TXT") = FullWall();
  fake.output.colour = true;
  ASSERT_EQ(Run({"--dir", "D", "list"}), kExitDone);
  // The position number stays outside the colour codes, and the reset at the end keeps the colour
  // from running into the next line.
  EXPECT_EQ(fake.output.lines[14], "1 \x1b[97;40mN8 says\x1b[0m");
  fake.output.lines.clear();
  ASSERT_EQ(Run({"list", "--json", "--dir", "D"}), kExitDone);
  // The whole JSON text goes out in one write with its line breaks inside, so it counts as one
  // line here. Colour is still on, yet the text begins with the plain bracket.
  ASSERT_EQ(fake.output.lines.size(), 1u);
  EXPECT_EQ(fake.output.lines[0].find("[\n  {\"position\": 1, \"name\": \"N8\""), 0u);
}

TEST_F(Natterwall, AMissingWallListsEmptyAndIsNotMade) {
  ASSERT_EQ(Run({"--dir", "D", "list"}), kExitDone);
  EXPECT_EQ(fake.output.lines.size(), 16u);
  // An empty entry shows its bare number with no blank after it.
  EXPECT_EQ(fake.output.lines[0], "8");
  EXPECT_EQ(fake.files.files.count("D/CONVERS.TXT"), 0u);
}

TEST_F(Natterwall, RemoveSaysWhatItTookOff) {
  File("D/CONVERS.TXT") = FullWall();
  ASSERT_EQ(Run({"--dir", "D", "remove", "2"}), kExitDone);
  // FullWall has N8 at position 1, so position p holds N(9 - p), and position 2 is N7. Comparing
  // the whole list also shows that nothing else was printed.
  EXPECT_EQ(fake.output.lines,
            std::vector<std::string>{"natterwall: removed entry 2, N7 says: t7"});
  // The top entry is empty now: nothing to take off, nothing written.
  const std::string after = File("D/CONVERS.TXT");
  // Emptied so that the check below sees the second removal alone, without the events of the
  // first.
  fake.files.recordEvents.clear();
  ASSERT_EQ(Run({"--dir", "D", "remove", "8"}), kExitDone);
  EXPECT_EQ(fake.output.lines.back(), "natterwall: entry 8 is empty: the wall is unchanged");
  EXPECT_EQ(File("D/CONVERS.TXT"), after);
  EXPECT_TRUE(fake.files.recordEvents.empty());
  // The failure is tied to the path, so clear meets it when it opens the wall, and the message
  // must still tell the user that the wall is as it was.
  fake.files.failOnOpen["D/CONVERS.TXT"] = platform::FileError::kAccessDenied;
  EXPECT_EQ(Run({"--dir", "D", "clear"}), kExitFailed);
  EXPECT_EQ(
      fake.output.errors,
      std::vector<std::string>{"natterwall: D/CONVERS.TXT: Access denied (the wall is unchanged)"});
}

// The wall and the link's journal are opened as the door directory's
// NATSHARE.CFG says, as the door and the link open them.
TEST_F(Natterwall, TheWallAndTheJournalAreOpenedAsTheShareSettingSays) {
  File("D/CONVERS.TXT") = FullWall();
  File("D/NATLINK.CFG") = "";
  File("D/NATSHARE.CFG") = "NETWORK\r\n";
  ASSERT_EQ(Run({"--dir", "D", "list"}), kExitDone);
  ASSERT_EQ(Run({"--dir", "D", "remove", "1"}), kExitDone);
  const std::vector<std::string>& events = fake.files.recordEvents;
  for (const std::string name : {"D/CONVERS.TXT", "D/NATLINK.JRN", "D/NATLINK.OUT"}) {
    // An event is a mode letter, a blank and the path; N is the letter expected under the NETWORK
    // setting.
    EXPECT_NE(std::find(events.begin(), events.end(), "N " + name), events.end()) << name;
  }
  // An exact count, so a command that opened the wall a second time would fail here even though
  // the search above would pass.
  EXPECT_EQ(std::count(events.begin(), events.end(), "N D/CONVERS.TXT"), 2) << "list and remove";
}

TEST_F(Natterwall, ExportWritesEachFormAndKeepsTheFeedsState) {
  File("D/CONVERS.TXT") = FullWall();
  // These seconds are 2026-12-23T04:26:40Z, the time looked for in the page below.
  fake.calendar.seconds = 1798000000;
  ASSERT_EQ(Run({"--dir", "D", "export", "--html", "w.html", "--json", "w.json", "--atom", "w.atom",
                 "--title", "Fern"}),
            kExitDone);
  EXPECT_TRUE(File("w.html").ends_with("</html>\n"));
  EXPECT_NE(File("w.html").find("<title>Fern</title>"), std::string::npos);
  EXPECT_NE(File("w.html").find("2026-12-23T04:26:40Z"), std::string::npos);
  EXPECT_EQ(File("w.json").find("[\n  {\"position\": 1"), 0u);
  // A copy, because the next export writes w.atom again and a reference would compare the file
  // with itself.
  const std::string feed = File("w.atom");
  const WallState state = ParseWallState(File("D/NATWALL.DAT"));
  ASSERT_EQ(state.entries.size(), 8u);
  // A later export with the same wall: the same feed, byte for byte.
  fake.calendar.seconds += 3600;
  // The title is given again so that only the clock differs between the two runs. An equal feed
  // then shows that its times do not follow the moment of the export.
  ASSERT_EQ(Run({"--dir", "D", "export", "--atom", "w.atom", "--title", "Fern"}), kExitDone);
  EXPECT_EQ(File("w.atom"), feed);
  // The title is the door directory's name by default.
  ASSERT_EQ(Run({"--dir", "/srv/bbs/natter/", "export", "--html", "n.html"}), kExitDone);
  // The closing slash is passed over, so the last named part of the path becomes the title. This
  // directory has no wall, and the export still succeeds.
  EXPECT_NE(File("n.html").find("<title>natter</title>"), std::string::npos);
  // A Linux directory's name in UTF-8 as it is; a DOS one in CP437 as its glyphs.
  ASSERT_EQ(Run({"--dir", "/srv/Café/", "export", "--html", "u.html"}), kExitDone);
  EXPECT_NE(File("u.html").find("<title>Café</title>"), std::string::npos);
  // Byte 90h is É in CP437, and the page must hold it as UTF-8.
  ASSERT_EQ(Run({"--dir", "C:\\CAF\x90\\", "export", "--html", "d.html"}), kExitDone);
  EXPECT_NE(File("d.html").find("<title>CAFÉ</title>"), std::string::npos);
}

TEST_F(Natterwall, ASysopsTemplate) {
  File("D/CONVERS.TXT") = FullWall();
  File("t.html") = "<p>{{title}}</p>\r\n{{wall}}\r\n</html>";
  ASSERT_EQ(Run({"--dir", "D", "export", "--html", "w.html", "--template", "t.html"}), kExitDone);
  // The directory name D fills the title, the wall block replaces its mark, and the template's CR
  // LF comes out as a plain LF.
  EXPECT_EQ(File("w.html").find("<p>D</p>\n<pre class=\"wall\">"), 0u);
  File("bad.html") = "<p>no wall</p>";
  EXPECT_EQ(Run({"--dir", "D", "export", "--html", "x.html", "--template", "bad.html"}),
            kExitFailed);
  EXPECT_EQ(fake.output.errors.back(), "natterwall: bad.html: the template has no {{wall}}");
  EXPECT_EQ(Run({"--dir", "D", "export", "--html", "x.html", "--template", "none.html"}),
            kExitFailed);
  // Covers both failures above: neither the template without its mark nor the absent one leaves a
  // page behind.
  EXPECT_EQ(fake.files.files.count("x.html"), 0u);
}

TEST_F(Natterwall, WatchExportsEachChangeOfTheWallsBytesOnly) {
  // The script changes the wall through this reference while exports add files to the same map, so
  // it must go on naming the stored bytes.
  std::string& wall = File("D/CONVERS.TXT");
  wall = FullWall();
  // Each wait of the watch runs one step, and the watch ends once the steps are used up; otherwise
  // Run would not return.
  fake.watcher.script = {
      // The door opened the wall and wrote nothing: no new export.
      [&] { File("w.json") = "untouched"; },
      // A post.
      [&] { wall = wall.substr(160) + Entry("New", '1', "post"); },
      // The state is locked by another program a while: tried again soon.
      [&] {
        fake.files.failOnOpen["D/NATWALL.DAT"] = platform::FileError::kFileBusy;
        wall = wall.substr(160) + Entry("Newer", '1', "post");
      },
      [&] { fake.files.failOnOpen.clear(); },
  };
  ASSERT_EQ(Run({"--dir", "D", "export", "--json", "w.json", "--watch"}), kExitDone);
  EXPECT_EQ(fake.watcher.watched, "D/CONVERS.TXT");
  EXPECT_NE(File("w.json").find("\"name\": \"Newer\""), std::string::npos);
  // Four steps and the closing wait make five timeouts. -1 waits without limit; the single 1
  // follows the export that met the locked state file, and the next wait is unlimited again
  // because the retry succeeded.
  EXPECT_EQ(fake.watcher.timeouts, (std::vector<double>{-1, -1, -1, 1, -1}));
  // One line for the one failed attempt; the successful retry adds none.
  ASSERT_EQ(fake.output.errors.size(), 1u);
  EXPECT_EQ(fake.output.errors[0], "natterwall: D/NATWALL.DAT: File locked by another process");
  // A watch that cannot begin fails at once.
  fake.watcher.failure = platform::FileError::kPathNotFound;
  EXPECT_EQ(Run({"--dir", "D", "export", "--json", "w.json", "--watch"}), kExitFailed);
}

}  // namespace
