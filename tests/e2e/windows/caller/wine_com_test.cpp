// SPDX-License-Identifier: MIT
// NATTER.EXE under Wine with its caller on a COM port: COM5 of Wine's prefix
// is a pseudo-terminal made by the test, with the caller's terminal emulator
// on its other side. Either the link file names the port (a DOOR.SYS with
// COM5, as nattersetup writes it) and the door opens it, or a Windows BBS
// hands the door its open port in DOOR32.SYS (comm type 1 and the handle).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/node_dir.h"
#include "tests/e2e/wall_screen.h"
#include "tests/e2e/windows/caller/wine_visit.h"

namespace e2e {
namespace {

constexpr double kWineStep = 30;
constexpr int kComPort = 5;

// A DOOR.SYS node as nattersetup writes it for a serial line: the port from
// "COM5:" on line 1, no IRQ, no flow control, the speed not locked, the port
// put back at the end, no FOSSIL: the door opens COM5 itself.
void MakeDoorSysNode(const NodeDir& dir) {
  dir.WriteLinkFile(1, {"DOOR.SYS", "10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP",
                        "02 01 07", "N81", "0", "0", "0", "1", "0"});
  dir.WriteMainConfig(1, "");
  std::vector<std::string> lines(31, "");
  lines[0] = "COM5:";
  lines[1] = "38400";
  lines[9] = "Ann Lee";
  lines[18] = "45";
  lines[19] = "GR";
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  dir.Write("DOOR.SYS", bytes);
}

// The link file of a DOOR32.SYS node (the comm type as the port), the BBS
// writing DOOR32.SYS beside it.
void MakeDoor32Node(const NodeDir& dir) {
  dir.WriteLinkFile(1, {"DOOR32.SYS", "07 01 25", "01 01 01", "09 01 06", "10 01 01 1",
                        "03 01 07", "N81", "0", "0", "1", "1", "0"});
  dir.WriteMainConfig(1, "");
}

// The caller at the prompt chooses Say, types a line and sees each key
// echoed in the input bar, presses Enter: the visit ends with the entry.
void VisitAndSay(WineVisit& visit, const NodeDir& dir) {
  ASSERT_TRUE(visit.WaitForText(PromptRow("45:30"), kWineStep))
      << visit.Screen().Dump() << "\nstderr: " << visit.Errors()
      << "\nconsole: " << visit.Console();
  ExpectWallScreen(visit.Screen(), 1, std::vector<std::string>(16), "45:30");
  visit.Send("1");
  ASSERT_TRUE(visit.WaitForBytes("\xDE\x08", kWineStep)) << visit.Screen().Dump();
  for (const std::string typed : {"H", "Hi", "Hi on COM5"}) {
    visit.Send(typed.substr(typed.size() == 1 ? 0 : (typed == "Hi" ? 1 : 2)));
    ASSERT_TRUE(visit.WaitForText("->" + typed + "▐", kWineStep))
        << "not echoed: " << typed << "\n" << visit.Screen().Dump();
  }
  visit.Send("\r");
  const ExitStatus status = visit.WaitForExit(kWineStep);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << visit.Errors();
  const std::string wall = dir.Read("CONVERS.TXT");
  ASSERT_EQ(wall.size(), 1280u);
  EXPECT_EQ(RecordOf(wall, 15), Record(Heading("Ann Lee", '1')));
  EXPECT_EQ(RecordOf(wall, 16), Record(EntryText("Hi on COM5")));
}

TEST(WineComDoor, AWholeVisitOnTheComPortALinkFileNames) {
  NodeDir dir;
  MakeDoorSysNode(dir);
  WineVisit visit;
  visit.CallOnCom(kComPort, dir.path(), {WindowsDoorProgram(), "N1"});
  VisitAndSay(visit, dir);
}

// A link file naming a COM port that cannot be opened, whether the prefix
// maps it to no device or to one that is no serial port: the door says why
// in one line on the sysop's console and goes on as on a port without
// carrier, so the visit ends at its first output with the wall untouched.
TEST(WineComDoor, APortThatCannotBeOpenedEndsTheVisitAtItsFirstOutput) {
  struct Case {
    const char* what;
    std::string target;  // what the prefix's COM5 leads to, "" for nothing
  };
  const Case cases[] = {{"no device there", ""}, {"no serial port", "/dev/null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir dir;
    MakeDoorSysNode(dir);
    const std::string wall = std::string(14 * 80, '\0') + Record("Bo Nix winks") + Record("`0hi");
    dir.Write("CONVERS.TXT", wall);
    WineVisit visit;
    visit.MapComPort(kComPort, c.target.empty() ? dir.Path("no-such-device") : c.target);
    visit.StartDoor(dir.path(), "N1");
    ASSERT_TRUE(visit.WaitForConsoleText("COM5: ", kWineStep))
        << visit.ConsoleScreen().Dump() << "\nstderr: " << visit.Errors();
    const ExitStatus status = visit.WaitForExit(kWineStep);
    EXPECT_TRUE(status.IsExit(0)) << status.Describe() << "\nstderr: " << visit.Errors();
    const ScreenGrid console = visit.ConsoleScreen();
    const int row = console.FindRow("COM5: ");
    EXPECT_GT(console.Row(row).size(), std::string("COM5: ").size()) << "the reason is missing";
    EXPECT_EQ(console.Row(row + 1), "") << "more than one line\n" << console.Dump();
    EXPECT_EQ(console.FindRow("Enter Your Choice"), 0) << console.Dump();
    EXPECT_EQ(dir.Read("CONVERS.TXT"), wall);
  }
}

TEST(WineComDoor, AWholeVisitOnThePortHandleOfDoor32) {
  NodeDir dir;
  MakeDoor32Node(dir);
  WineVisit visit;
  visit.CallOnCom(kComPort, dir.path(),
                  {NATTER_TEST_BBS, "--com", std::to_string(kComPort), "DOOR32.SYS",
                   WindowsDoorProgram(), "N1"});
  VisitAndSay(visit, dir);
  // The door left the port to the BBS, which still has its caller.
  EXPECT_TRUE(visit.WaitForBytes("Back at the BBS.", kWineStep));
}

}  // namespace
}  // namespace e2e
