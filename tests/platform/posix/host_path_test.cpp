// SPDX-License-Identifier: MIT
#include "platform/posix/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::posix::HostPath;
using platform::posix::MatchCase;

TEST(HostPath, TranslatesDosFormsAndKeepsNativePaths) {
  struct Case {
    std::string dos;
    std::string host;
  };
  // A drive letter and its colon are dropped and the rest is taken from the root, even without a
  // backslash: c:CONVERS.TXT gives /CONVERS.TXT. Without a drive a relative path stays relative.
  const Case cases[] = {
      {"C:\\NATTER\\CONVERS.TXT", "/NATTER/CONVERS.TXT"},
      {"c:CONVERS.TXT", "/CONVERS.TXT"},
      {"C:\\", "/"},
      {"C:", "/"},
      {"d:/srv/bbs/DOOR.SYS", "/srv/bbs/DOOR.SYS"},
      {"NATTER\\SETUP.CFG", "NATTER/SETUP.CFG"},
      {"..\\temp1\\door.sys", "../temp1/door.sys"},
      {"/srv/bbs/natter/CONVERS.TXT", "/srv/bbs/natter/CONVERS.TXT"},
      {"SETUP.CFG", "SETUP.CFG"},
      {"1:CONVERS.TXT", "1:CONVERS.TXT"},  // not a drive letter
      {"NODE1:", "NODE1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    const auto result = HostPath(c.dos);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value, c.host);
  }
}

TEST(HostPath, EmptyNamesAndZeroBytesAreBadFileNames) {
  std::string unreadDirectory(80, '\0');  // a door directory never read in
  unreadDirectory.append("CONVERS.TXT");
  const std::string cases[] = {"", std::string("SETUP.CFG\0X", 11), unreadDirectory};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(HostPath(name).error, FileError::kBadFileName);
  }
}

TEST(MatchCase, FindsTheOneEntryThatDiffersInCaseOnly) {
  tests::TempDirectory dir;
  std::filesystem::create_directory(dir / "natter");
  tests::WriteBytes(dir / "natter/door.sys", "x");
  struct Case {
    std::string asked;
    std::string found;
  };
  const Case cases[] = {
      {dir / "natter/door.sys", dir / "natter/door.sys"},
      {dir / "natter/DOOR.SYS", dir / "natter/door.sys"},
      {dir / "NATTER/Door.Sys", dir / "natter/door.sys"},
      {dir / "NATTER//DOOR.SYS", dir / "natter//door.sys"},
      {dir / "NATTER/./DOOR.SYS", dir / "natter/./door.sys"},
      // A new file in an existing directory keeps the name as given.
      {dir / "NATTER/CONVERS.TXT", dir / "natter/CONVERS.TXT"},
      // Nothing past a missing component is matched.
      {dir / "MISSING/NATTER/DOOR.SYS", dir / "MISSING/NATTER/DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(MatchCase(c.asked), c.found);
  }
}

// The setup utility stores what the sysop types in CP437 (é is 82h); the
// host names the directory in UTF-8. Both spellings reach it, in any case.
TEST(MatchCase, ACp437NameFindsItsUtf8Entry) {
  tests::TempDirectory dir;
  std::filesystem::create_directory(dir / "Caf\xC3\xA9");
  tests::WriteBytes(dir / "Caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9.txt", "x");
  std::filesystem::create_directory(dir / "old\x82");  // a name in CP437 bytes
  struct Case {
    std::string asked;
    std::string found;
  };
  // In the second row 0x82 is read as é, whose UTF-8 is C3 A9, while the ASCII letters around it
  // match in either case. An entry really named with the byte 0x82 is found too.
  const Case cases[] = {
      {dir / "Caf\x82/CONVERS.TXT", dir / "Caf\xC3\xA9/CONVERS.TXT"},
      {dir / "CAF\x82/R\x82SUM\x82.TXT", dir / "Caf\xC3\xA9/r\xC3\xA9sum\xC3\xA9.txt"},
      {dir / "Caf\xC3\xA9/CONVERS.TXT", dir / "Caf\xC3\xA9/CONVERS.TXT"},
      {dir / "CAF\xC3\xA9/CONVERS.TXT", dir / "Caf\xC3\xA9/CONVERS.TXT"},
      {dir / "OLD\x82/CONVERS.TXT", dir / "old\x82/CONVERS.TXT"},
      {dir / "Caf\x8A/CONVERS.TXT", dir / "Caf\x8A/CONVERS.TXT"},  // è is another name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(MatchCase(c.asked), c.found);
  }
}

TEST(MatchCase, TwoCandidatesMatchNeither) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "door.sys", "lower");
  tests::WriteBytes(dir / "DOOR.SYS", "upper");
  // Both entries fit Door.Sys equally well, so the name stays as asked; an exact spelling still
  // wins.
  EXPECT_EQ(MatchCase(dir / "Door.Sys"), dir / "Door.Sys");
  EXPECT_EQ(MatchCase(dir / "door.sys"), dir / "door.sys");
  EXPECT_EQ(MatchCase(dir / "DOOR.SYS"), dir / "DOOR.SYS");
}

// A directory whose listing takes many reads (a BBS's door directory, tens
// of kilobytes of names): every entry counts, wherever it comes.
TEST(MatchCase, ACrowdedDirectoryIsListedToItsEnd) {
  tests::TempDirectory dir;
  for (int i = 0; i < 400; ++i) {
    tests::WriteBytes(dir / ("an-entry-with-a-rather-long-name-" + std::to_string(i) + ".dat"), "");
  }
  tests::WriteBytes(dir / "Door.Sys", "x");
  EXPECT_EQ(MatchCase(dir / "DOOR.SYS"), dir / "Door.Sys");
  EXPECT_EQ(MatchCase(dir / "AN-ENTRY-WITH-A-RATHER-LONG-NAME-399.DAT"),
            dir / "an-entry-with-a-rather-long-name-399.dat");
  tests::WriteBytes(dir / "door.sYS", "y");
  EXPECT_EQ(MatchCase(dir / "DOOR.SYS"), dir / "DOOR.SYS");
}

TEST(MatchCase, RelativeNamesAreLookedUpInTheCurrentDirectory) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "linkto.bbs", "x");
  const auto previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the result is
  // checked.
  std::filesystem::current_path(dir.path());
  const std::string found = MatchCase("LINKTO.BBS");
  std::filesystem::current_path(previous);
  EXPECT_EQ(found, "linkto.bbs");
}

}  // namespace
