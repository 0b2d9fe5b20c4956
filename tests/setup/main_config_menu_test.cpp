// SPDX-License-Identifier: MIT
// The SETUP.CFG Creation Menu: its screen and record 1 of the file.
#include "setup/main_config_menu.h"

#include <gtest/gtest.h>

#include "setup/screen_routines.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {
namespace {

// Feeds keys to the SETUP.CFG menu and compares its screen and the bytes it saves. Choosing the
// single item leads to the directory question, whose answer becomes record 1, a block of 80 bytes
// at the start of the file; the records behind it are kept. Esc goes back without touching the
// file.
TEST(MainConfigMenu, DrawsItsScreen) {
  SetupFixture f;
  f.fake.Key(kEsc);
  ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
  EXPECT_EQ(f.From(3, 1), CenterText("Natterboard"));
  EXPECT_EQ(f.At(3, 35).foreground, 13);
  EXPECT_EQ(f.From(4, 1), CenterText("SETUP.CFG Creation Menu"));
  EXPECT_EQ(f.At(4, 30).foreground, 14);
  EXPECT_EQ(f.From(5, 1), CenterText("Use the UP and DOWN arrows to select and press [enter]"));
  EXPECT_EQ(f.At(5, 20).foreground, 6);
  EXPECT_EQ(f.From(8, 19), "(A) Continue with creation of SETUP.CFG");
  EXPECT_EQ(f.At(8, 20).foreground, 12);
  EXPECT_EQ(f.At(8, 23).foreground, 10);
  EXPECT_EQ(f.At(8, 17).character, '$');
}

TEST(MainConfigMenu, EscNeitherCreatesNorChangesTheFile) {
  SetupFixture f;
  f.fake.Key(kEsc);
  ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
  EXPECT_FALSE(f.HasFile("SETUP.CFG"));
  // Three bytes, less than one record, so padding the file out would show as well.
  f.File("SETUP.CFG") = "old";
  f.fake.Key(kEsc);
  ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
  EXPECT_EQ(f.File("SETUP.CFG"), "old");
}

TEST(MainConfigMenu, WritesTheDirectoryAsRecord1) {
  struct Case {
    std::string start;  // the key that starts the creation
    std::string typed;
    std::string answer;  // at the backslash question
    std::string record;
  };
  // Letter, Enter and blank all start the creation. In the last case 91 characters are typed; they
  // end in a backslash, so no question follows, but the record holds 80 and that backslash is cut
  // off with the surplus.
  const Case cases[] = {
      {"a", "", "", "C:\\NATTER\\"},
      {kEnter, "", "", "C:\\NATTER\\"},
      {" ", "D:\\DOORS\\WALL", "Y", "D:\\DOORS\\WALL\\"},
      {"A", "D:\\DOORS\\WALL", "n", "D:\\DOORS\\WALL"},
      {"a", std::string(90, 'p') + "\\", "", std::string(80, 'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    SetupFixture f;
    f.Keys({kDown, kUp, c.start});
    f.Type(c.typed);
    if (!c.answer.empty()) f.fake.Key(c.answer);
    ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
    EXPECT_EQ(f.File("SETUP.CFG"), Record(c.record));
    EXPECT_TRUE(f.fake.keyboard.keys.empty());
  }
}

TEST(MainConfigMenu, AsksOnRow11AfterThreeEmptyLines) {
  SetupFixture f;
  f.Keys({"a", kEnter});
  ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
  EXPECT_EQ(f.From(11, 1), "Path to Natterboard directory [C:\\NATTER\\]:");
  EXPECT_EQ(f.At(11, 1).foreground, 3);
  EXPECT_EQ(f.From(9, 1), "");
}

TEST(MainConfigMenu, ALongerFileKeepsItsOtherRecords) {
  SetupFixture f;
  const std::string others = Record("two") + Record("three") + Record("four") + Record("five");
  // Five records, 400 bytes in all: bytes 0 to 79 are replaced, the other 320 must come through
  // unchanged.
  f.File("SETUP.CFG") = Record("C:\\OLD\\") + others;
  f.Keys({"a", kEnter});
  ASSERT_EQ(f.Run(MainConfigMenu), kReturned);
  EXPECT_EQ(f.File("SETUP.CFG"), Record("C:\\NATTER\\") + others);
}

TEST(MainConfigMenu, AFileThatCannotBeWrittenStopsTheUtility) {
  SetupFixture f;
  // An open that fails ends the run with status 1 and leaves its message on the row above the
  // cursor.
  f.fake.files.failOnOpen["SETUP.CFG"] = platform::FileError::kPathNotFound;
  f.Keys({"a", kEnter});
  EXPECT_EQ(f.Run(MainConfigMenu), 1);
  EXPECT_EQ(f.From(f.fake.console.Row() - 1, 1), "Path not found");
}

}  // namespace
}  // namespace setuptest
