// SPDX-License-Identifier: MIT
#include "common/share_setting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/link_journal.h"
#include "common/wall_file.h"
#include "tests/fakes/fake_host.h"

namespace {

using platform::FileError;
using platform::ShareMode;

TEST(ShareSetting, TheFirstWordNamesTheMode) {
  struct Case {
    std::vector<std::string> lines;
    ShareMode mode;
  };
  const Case cases[] = {
      {{}, ShareMode::kAuto},
      {{"", "   ", "; nothing set"}, ShareMode::kAuto},
      {{"auto"}, ShareMode::kAuto},
      {{"LOCAL"}, ShareMode::kLocal},
      {{"  local   ; one machine"}, ShareMode::kLocal},
      {{"; two machines", "Network"}, ShareMode::kNetwork},
      {{"NETWORK\tand more words", "LOCAL"}, ShareMode::kNetwork},
      // A word it does not know is taken for the mode that loses nothing.
      {{"LOCL"}, ShareMode::kNetwork},
      {{"yes"}, ShareMode::kNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "(empty)" : c.lines.back());
    EXPECT_EQ(ParseShareSetting(c.lines), c.mode);
  }
}

TEST(ShareSetting, AMissingFileIsAutoAndAnUnreadableOneNetwork) {
  fakes::FakeFileSystem files;
  EXPECT_EQ(ReadShareSetting(files, "C:\\BBS\\"), ShareMode::kAuto);
  files.files["C:\\BBS\\NATSHARE.CFG"] = "LOCAL\r\n";
  EXPECT_EQ(ReadShareSetting(files, "C:\\BBS\\"), ShareMode::kLocal);
  files.failOnOpen["C:\\BBS\\NATSHARE.CFG"] = FileError::kAccessDenied;
  EXPECT_EQ(ReadShareSetting(files, "C:\\BBS\\"), ShareMode::kNetwork);
}

TEST(ShareSetting, TheDirectoryOfAPathKeepsItsSeparator) {
  EXPECT_EQ(DirectoryOfPath("C:\\BBS\\CONVERS.TXT"), "C:\\BBS\\");
  EXPECT_EQ(DirectoryOfPath("/srv/bbs/CONVERS.TXT"), "/srv/bbs/");
  EXPECT_EQ(DirectoryOfPath("C:CONVERS.TXT"), "C:");
  EXPECT_EQ(DirectoryOfPath("CONVERS.TXT"), "");
}

// The wall's update and the journal's append, as the door and the wall link
// make them, follow the setting beside the wall.
TEST(ShareSetting, TheWallAndTheJournalFollowTheSettingOfTheirDirectory) {
  fakes::FakeFileSystem files;
  files.files["/bbs/NATSHARE.CFG"] = "NETWORK\n";
  ASSERT_EQ(UpdateWall(files, "/bbs/CONVERS.TXT", {{"`%Ann `%says", "hi"}},
                       [&] {
                         return AppendToJournal(files, "/bbs/NATLINK.JRN", {'1', "Ann", "hi"});
                       }),
            FileError::kNone);
  EXPECT_EQ(files.recordEvents,
            (std::vector<std::string>{"N /bbs/CONVERS.TXT", "W /bbs/CONVERS.TXT",
                                      "F /bbs/CONVERS.TXT", "N /bbs/NATLINK.JRN",
                                      "W /bbs/NATLINK.JRN", "F /bbs/NATLINK.JRN"}));
  EXPECT_EQ(files.lockRequests, std::vector<std::string>{"X /bbs/CONVERS.TXT"});

  // Without the file the record files choose by what they lie on.
  files.files.erase("/bbs/NATSHARE.CFG");
  files.recordEvents.clear();
  ASSERT_EQ(UpdateWall(files, "/bbs/CONVERS.TXT", {{"`%Bo `%says", "yo"}}), FileError::kNone);
  EXPECT_EQ(files.recordEvents,
            (std::vector<std::string>{"W /bbs/CONVERS.TXT", "U /bbs/CONVERS.TXT",
                                      "F /bbs/CONVERS.TXT"}));
}

// A node's post reads the setting once, for the wall, and hands it to the
// journal's write: the journal still follows the setting, whichever it is.
TEST(ShareSetting, APostHandsTheJournalTheSettingReadForTheWall) {
  struct Case {
    const char* setting;  // nullptr: no NATSHARE.CFG
    std::vector<std::string> opened;  // the modes given to opens, as the fake records them
  };
  const Case cases[] = {
      {"NETWORK\n", {"N /bbs/CONVERS.TXT", "N /bbs/NATLINK.JRN"}},
      {"LOCAL\n", {"L /bbs/CONVERS.TXT", "L /bbs/NATLINK.JRN"}},
      {nullptr, {}},  // each file chooses by what it lies on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no setting");
    fakes::FakeFileSystem files;
    if (c.setting) files.files["/bbs/NATSHARE.CFG"] = c.setting;
    const JournalEntry entry{'1', "Ann", "hi"};
    ASSERT_EQ(PostToWall(files, "/bbs/CONVERS.TXT", {"`%Ann `%says", "hi"},
                         [&](std::optional<ShareMode> share) {
                           return WriteToJournal(files, "/bbs/NATLINK.JRN", entry, share);
                         }),
              FileError::kNone);
    EXPECT_EQ(files.files["/bbs/NATLINK.JRN"], JournalLine(entry));
    std::vector<std::string> opened;
    for (const std::string& event : files.recordEvents) {
      if (event[0] == 'N' || event[0] == 'L') opened.push_back(event);
    }
    EXPECT_EQ(opened, c.opened);
  }
}

}  // namespace
