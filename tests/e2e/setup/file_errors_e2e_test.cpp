// SPDX-License-Identifier: MIT
// A configuration file that cannot be written stops the built utility with
// one line naming the failure, an exit status that is no success, and the
// terminal handed back.
#include <functional>

#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

using FileErrors = SetupE2eTest;

// Puts a directory where the utility must write a file, walks the menus up to that write, and
// checks how the utility ends. The three cases cover a new link file, a new main configuration,
// and node 0 saved as node 3. Each starts in a fresh directory with a new utility, and a snapshot
// taken before the start must still match after the exit.
TEST_F(FileErrors, AFileThatCannotBeWrittenStopsTheUtility) {
  struct Case {
    const char* blocked;  // a directory stands where the file must go
    std::function<void(SetupE2eTest&)> steps;
  };
  const Case cases[] = {
      {"LINKTO.BBS",
       [](SetupE2eTest& t) {
         t.Type("b");
         ASSERT_TRUE(t.Await("LINKTO.BBS Creation Menu"));
         t.Type("a");
         ASSERT_TRUE(t.Await("Path to Drop File CALLINFO.BBS"));
         // One Enter for the path and six for the serial questions, which takes every default.
         t.Enters(7);
       }},
      {"SETUP.CFG",
       [](SetupE2eTest& t) {
         t.Type("a");
         ASSERT_TRUE(t.Await("SETUP.CFG Creation Menu"));
         t.Press("Enter");
         ASSERT_TRUE(t.Await("Path to Natterboard directory"));
         t.Press("Enter");
       }},
      {"LINKTO.3",
       [](SetupE2eTest& t) {
         t.Type("c");
         ASSERT_TRUE(t.Await("View/Edit configuration of which existing Node?"));
         t.Press("Enter");
         ASSERT_TRUE(t.Await("------- NODE 0 -------"));
         t.Type("s");
         t.Press("Enter");
         ASSERT_TRUE(t.Await("Save this information as which Node?"));
         t.Type("3");
         t.Press("Enter");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    e2e::NodeDir dir;
    dir.MakeDirectory(c.blocked);
    // The blocked name is already taken by the directory, so only the other node 0 files are
    // filled in; for LINKTO.3 both are written.
    if (!dir.Exists("LINKTO.BBS")) {
      dir.WriteLinkFile(
          0, DefaultLinkLines("C:\\NATTER\\CALLINFO.BBS",
                              {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}));
    }
    if (!dir.Exists("SETUP.CFG")) dir.WriteMainConfig(0, "C:\\NATTER\\");
    const auto before = dir.Snapshot();
    screen_ = std::make_unique<e2e::TmuxScreen>(dir.path(), std::vector{SetupProgram()});
    ASSERT_TRUE(AwaitMainMenu());
    c.steps(*this);
    // A failed ASSERT inside `steps` leaves only the lambda, so the test has to stop here itself.
    if (HasFatalFailure()) return;

    const e2e::ExitStatus status = screen_->WaitForExit(kStep);
    ASSERT_TRUE(status.ended) << screen_->Capture().Dump();
    EXPECT_FALSE(status.IsExit(0)) << "a failed write is no success";
    const ScreenGrid shown = screen_->Capture();
    const int row = shown.FindRow("Access denied");
    ASSERT_GT(row, 0) << shown.Dump();
    // FindRow also matches text within a longer row; comparing the whole row shows that the
    // message stands alone.
    EXPECT_EQ(shown.Row(row), "Access denied") << "one line of its own";
    EXPECT_EQ(dir.Snapshot(), before) << "nothing else written";
    const std::set<std::string> modes = TerminalModes();
    for (const char* mode : {"icanon", "echo", "icrnl", "opost", "isig"}) {
      EXPECT_EQ(modes.count(mode), 1u) << mode;
    }
  }
}

}  // namespace
}  // namespace setup_e2e
