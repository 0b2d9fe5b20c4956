// SPDX-License-Identifier: MIT
// The node editor: loading, drop-file defaults, the not-found screen and
// failures while saving.
#include <gtest/gtest.h>

#include <functional>

#include "common/drop_file_formats.h"
#include "setup/node_editor.h"
#include "tests/setup/node_editor_fixture.h"

namespace setuptest {
namespace {

// Checks what the node editor loads, shows and saves. A session is a list of typed lines: first
// the node, where an empty line takes node 0 from LINKTO.BBS and SETUP.CFG, then commands such as
// S with a target node, L with a node to load, and Q. Node 5, say, is saved as LINKTO.5 and
// SETUP.5. Edit gives kReturned after Q, 0 after the not-found screen and 1 when saving fails. A
// drop file name that ApplyDropFileDefaults knows replaces the five loaded field maps.
TEST(ApplyDropFileDefaults, KeysInTheirOrderLaterMatchesWin) {
  struct Case {
    const char* name;
    int format;  // -1: maps left as they were
  };
  // What counts is the order of the keys, not their place in the name: CHAIN.TXT.CALLINFO holds
  // two of them, and CHAIN.TXT wins over CALLINFO although it stands first. DOOR32.SYS does not
  // contain DOOR.SYS and needs a key of its own, while DOOR3.SYS and CHAIN match nothing.
  const Case cases[] = {
      {"CALLINFO.BBS", 0},
      {"callinfo.bbs", 0},
      {"chain.txt", 1},
      {"DORINFO1.DEF", 2},
      {"dorinfo3.def", 2},
      {"Door.Sys", 3},
      {"CHAIN.TXT.CALLINFO", 1},
      {"DORINFO-DOOR.SYS", 2},
      {"DOOR.SYS.CALLINFO", 3},
      {"DOOR32.SYS", 4},
      {"door32.sys", 4},
      {"DOOR32.SYS.DORINFO", 4},
      {"DOOR3.SYS", -1},
      {"CHAIN", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Five different placeholders, so a map left alone or put in the wrong place is seen.
    FieldMaps maps{"a", "b", "c", "d", "e"};
    ApplyDropFileDefaults(maps, c.name);
    FieldMaps expected{"a", "b", "c", "d", "e"};
    if (c.format >= 0) {
      const DropFileFormat& format = kDropFileFormats[static_cast<std::size_t>(c.format)];
      for (std::size_t i = 0; i < 5; ++i) expected[i] = std::string(format.fieldMaps[i]);
    }
    EXPECT_EQ(maps, expected);
  }
}

TEST(NodeEditor, LocationWithoutADirectoryIsAllPath) {
  EditorFixture f;
  std::vector<std::string> link = kNodeZeroLink;
  link[0] = "  CALLINFO.BBS  ";
  // Not a map of format (A), whose first is 01 01 25; it would be overwritten if the name were
  // recognised.
  link[1] = "11 11 11";
  f.File("LINKTO.BBS") = Lines(link);
  f.Type("");
  f.Type("S");
  f.Type("5");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(5, 1), " 2) Name of DROP file:");
  EXPECT_EQ(f.From(7, 5), "CALLINFO.BBS");
  // No name, so no defaults: the maps are saved as loaded.
  link[0] = "CALLINFO.BBS";
  EXPECT_EQ(f.File("LINKTO.5"), Lines(link));
}

// The location is taken whole: a directory with blanks in it is shown and
// saved as it was, never cut at its first blank.
TEST(NodeEditor, ALocationWithBlanksSurvivesALoadAndASave) {
  EditorFixture f;
  std::vector<std::string> link = kNodeZeroLink;
  link[0] = "/srv/my bbs/node 1/DOOR.SYS  ";
  f.File("LINKTO.BBS") = Lines(link);
  f.Type("");
  f.Type("S");
  f.Type("5");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(5, 24), "DOOR.SYS");
  EXPECT_EQ(f.From(7, 5), "/srv/my bbs/node 1/");
  link[0] = "/srv/my bbs/node 1/DOOR.SYS";
  // The name is DOOR.SYS, so index 3 supplies the maps and the ones loaded from the file are gone.
  for (std::size_t i = 0; i < 5; ++i) link[1 + i] = std::string(kDropFileFormats[3].fieldMaps[i]);
  EXPECT_EQ(f.File("LINKTO.5"), Lines(link));
}

// A value as long as its row, or the 80 zero bytes of a record never
// written, is cut where the row ends: every option keeps its row and its
// edit cursor. What is saved is the whole value.
TEST(NodeEditor, LongValuesAreCutToTheirRowsAndSavedWhole) {
  for (const std::string& directory :
       {std::string(76, 'd'), std::string(80, '\0'), std::string(80, 'd')}) {
    SCOPED_TRACE(directory.substr(0, 1) + " x " + std::to_string(directory.size()));
    EditorFixture f;
    std::vector<std::string> link = kNodeZeroLink;
    const std::string path = "C:\\" + std::string(80, 'p') + "\\";
    link[0] = path + "CALLINFO.BBS";
    link[7] = std::string(40, '5');
    f.File("LINKTO.BBS") = Lines(link);
    // An empty SETUP.CFG has no record 1 to read; the editor then works with 80 zero bytes, which
    // is the value directory holds in that case.
    f.File("SETUP.CFG") = directory.front() == '\0' ? std::string() : Record(directory);
    f.Type("");
    f.Type("S");
    f.Type("7");
    f.Type("Q");
    ASSERT_EQ(f.Edit(), kReturned);
    EXPECT_EQ(f.Row(3).substr(0, 4), " 1) ");
    EXPECT_EQ(f.From(4, 5), TrimTrailingBlanks(directory.substr(0, 75)));
    EXPECT_EQ(f.Row(5).substr(0, 4), " 2) ");
    EXPECT_EQ(f.Row(6).substr(0, 4), " 3) ");
    // The path has 3 + 80 + 1 = 84 characters and starts in column 5; 75 of them reach column 79,
    // and column 80 stays free.
    EXPECT_EQ(f.From(7, 5), path.substr(0, 75));
    EXPECT_EQ(f.Row(8).substr(0, 4), " 4) ");
    // Columns 48 to 79 give room for 32 of the 40 digits.
    EXPECT_EQ(f.From(10, 48), std::string(32, '5'));
    EXPECT_EQ(f.Row(13).substr(0, 3), "9) ");
    EXPECT_EQ(f.From(14, 1), "");
    EXPECT_EQ(f.File("LINKTO.7"), Lines(link));
    EXPECT_EQ(f.File("SETUP.7").substr(0, 80),
              directory.front() == '\0' ? directory : Record(directory));
  }
}

TEST(NodeEditor, ValuesWithCommasAndQuotesStayOnTheirLines) {
  EditorFixture f;
  std::vector<std::string> link = kNodeZeroLink;
  // A setting is one whole line. Splitting N,8,1 at its commas would push the later values down by
  // two.
  link[6] = "N,8,1";
  link[11] = "\"1\"";
  f.File("LINKTO.BBS") = Lines(link);
  f.Type("");
  f.Type("S");
  f.Type("6");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.File("LINKTO.6"), Lines(link));
}

TEST(NodeEditor, AMissingMainConfigurationIsCreatedAndSavedAsZeroBytes) {
  EditorFixture f;
  f.fake.files.files.erase("SETUP.CFG");
  f.Type("");
  f.Type("S");
  f.Type("8");
  f.Type("Q");
  ASSERT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.File("SETUP.CFG"), "");
  // Five records of 80 zero bytes, 400 in all, although SETUP.CFG itself is created empty.
  EXPECT_EQ(f.File("SETUP.8"), ZeroRecords(5));
}

TEST(NodeEditor, AShortLocationReturnsToTheMenu) {
  EditorFixture f;
  std::vector<std::string> link = kNodeZeroLink;
  link[0] = "X";
  f.File("LINKTO.BBS") = Lines(link);
  // No Q follows: the editor goes back by itself when the location is a single character.
  f.Type("");
  EXPECT_EQ(f.Edit(), kReturned);
  EXPECT_EQ(f.From(1, 1), "");  // cleared for loading, no page drawn
}

TEST(NodeEditor, NotFoundScreenEndsWithStatus0) {
  struct Case {
    const char* typed;
    int shownNode;
    std::function<void(EditorFixture&)> plant;
  };
  // A half is rounded to the even neighbour for the message, 2.5 to 2 and 3.5 to 4. The 2.5 case
  // has a link file but no setup file.
  const Case cases[] = {
      {"7", 7, [](EditorFixture&) {}},
      {"2.5", 2, [](EditorFixture& f) { f.File("LINKTO.2.5") = Lines(kNodeZeroLink); }},
      {"3.5", 4, [](EditorFixture&) {}},
      {"0", 0,
       [](EditorFixture& f) {
         // Two lines where twelve belong: a link file that ends early counts as not found.
         f.File("LINKTO.BBS") = Lines({"a", "b"});
       }},
      {"0", 0,
       [](EditorFixture& f) {
         f.fake.files.failOnOpen["SETUP.CFG"] = platform::FileError::kAccessDenied;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EditorFixture f;
    c.plant(f);
    f.Type(c.typed);
    ASSERT_EQ(f.Edit(), 0);
    EXPECT_EQ(f.From(1, 1), "To set-up Configuration information for the remaining nodes,");
    EXPECT_EQ(f.From(5, 1), "so on.  You may also pull up a node config, if it already exists.");
    EXPECT_EQ(f.At(1, 1).foreground, 9);
    EXPECT_EQ(f.From(6, 1), "");
    EXPECT_EQ(f.From(8, 1),
              "Setup files for node " + std::to_string(c.shownNode) + " could not be found.");
    EXPECT_EQ(f.At(8, 1).foreground, 10);
    EXPECT_EQ(f.fake.console.Row(), 11);
    // The search for node 2.5 must not leave a new setup file behind.
    EXPECT_FALSE(f.HasFile("SETUP.2.5"));
  }
}

TEST(NodeEditor, LoadCommandOfAMissingNodeShowsTheNotFoundScreen) {
  EditorFixture f;
  f.Type("");
  f.Type("L");
  f.Type("42");
  ASSERT_EQ(f.Edit(), 0);
  EXPECT_EQ(f.From(8, 1), "Setup files for node 42 could not be found.");
}

TEST(NodeEditor, FailuresWhileSavingStopTheUtility) {
  struct Case {
    const char* node;
    std::string failing;
    const char* message;
  };
  const Case cases[] = {
      {"5", "LINKTO.5", "Disk full"},
      {"5", "SETUP.5", "Disk full"},
      {".5", "", "Bad file name"},  // DOS refused LINKTO.0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EditorFixture f;
    // The .5 case plants no failure: the name LINKTO.0.5 is refused by itself.
    if (!c.failing.empty()) f.fake.files.failOnWrite[c.failing] = platform::FileError::kDiskFull;
    f.Type("");
    f.Type("S");
    f.Type(c.node);
    ASSERT_EQ(f.Edit(), 1);
    EXPECT_EQ(f.From(f.fake.console.Row() - 1, 1), c.message);
    EXPECT_FALSE(f.HasFile("LINKTO.0.5"));
  }
}

}  // namespace
}  // namespace setuptest
