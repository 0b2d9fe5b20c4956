// SPDX-License-Identifier: MIT
// A caller who floods the door from the start of line input, on the BBS's
// connection (a pseudo-terminal) and on a socket: the door keeps taking the
// flood as input, and a stop or a hang-up signal still ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/node_dir.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/socket_caller.h"
#include "tests/e2e/wall_screen.h"
#include "tests/fixtures/flooder.h"

namespace e2e {
namespace {

// Far more than a signal takes to end the door, flood or not.
constexpr double kEndWithin = 5;


struct Case {
  const char* name;
  int signal;
};
const Case kCases[] = {{"stop", SIGTERM}, {"hang-up", SIGHUP}};

// Chooses "1" and floods from a thread of its own (no Enter, so the line
// never ends by itself) until the flood's echo shows the door reading it in
// the line editor; then signals the door, which must end while the flood
// goes on.
template <typename Caller>
void FloodThenSignal(Caller& caller, const std::string& (Caller::*received)() const, int signal) {
  ASSERT_TRUE(caller.WaitForText(PromptRow("45:30"), kStep)) << caller.Screen().Dump();
  caller.Send("1");
  fixtures::Flooder flood(caller.CallerFd(), 'x', kStep + kEndWithin);
  ASSERT_TRUE(PumpUntil([&] { return (caller.*received)().find("xxxxxxxx") != std::string::npos; },
                        kStep, [&](int ms) { caller.Pump(ms); }))
      << "the door never took the flood as its line";
  ASSERT_EQ(kill(caller.pid(), signal), 0);
  const ExitStatus status = caller.WaitForExit(kEndWithin);
  EXPECT_TRUE(flood.Running()) << "the door ended only once the flood had stopped";
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
}

TEST(E2eFlood, ASignalEndsAFloodedDoorOnItsConnection) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NodeDir node;
    CallerDetails details;
    details.port = 1;
    details.minutes = 45;
    node.MakeNode(DropFormat::DoorSys, details, true);
    CallerTerminal caller;
    caller.Start(node.path(), {NatterProgram(), "N0"});
    FloodThenSignal(caller, &CallerTerminal::Received, c.signal);
    EXPECT_EQ(node.Read("CONVERS.TXT"), "") << "no entry";
  }
}

TEST(E2eFlood, ASignalEndsAFloodedSocketDoor) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NodeDir node;
    SocketCaller caller;
    node.WriteLinkFile(0, {"DOOR32.SYS", "07 01 25", "01 01 01", "09 01 06", "10 01 01 1",
                           "03 01 07", "N81", "0", "3", "1", "1", "0"});
    node.WriteMainConfig(0, "");
    node.Write("door32.sys", "2\n" + std::to_string(caller.DoorHandle()) +
                                 "\n38400\nFernhollow BBS\n7\nAnn Lee\nAnn Lee\n100\n45\n1\n1\n");
    caller.Start(node.path(), {NatterProgram(), "N0"});
    FloodThenSignal(caller, &SocketCaller::Data, c.signal);
    EXPECT_EQ(node.Read("CONVERS.TXT"), "") << "no entry";
  }
}

}  // namespace
}  // namespace e2e
