// SPDX-License-Identifier: MIT
// DOOR32.SYS: every shape packages write reads through the fifth format's
// maps from real files, and a telnet caller's socket decides the port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/drop_file.h"
#include "platform/posix/posix_files.h"
#include "tests/door/door_fixture.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using doortest::DoorFixture;
using doortest::Lines;

// The link file that format (E) writes, FOSSIL flag as given.
std::vector<std::string> Door32Link(const std::string& location, const std::string& fossil = "0") {
  return {location, "07 01 25", "01 01 01", "09 01 06", "10 01 01 1", "03 01 07",
          "N81",    "0",        "3",        "1",        "1",          fossil};
}

// Comm type, handle, speed, BBS, record, real name, alias, level, minutes,
// emulation, node.
std::vector<std::string> Door32(const std::string& commType, const std::string& handle) {
  // Only the first two lines vary between tests, since they decide which port is opened; the rest
  // feed the state checks.
  return {commType, handle, "115200", "Fernhollow BBS 1.0", "12", "John Smith", "Jo Wren", "100",
          "45",     "1",    "3"};
}

TEST(Door32, TheShapesPackagesWriteReadAlikeFromDisk) {
  struct Case {
    const char* what;
    const char* fileName;  // as the BBS wrote it; the link file says DOOR32.SYS
    std::string bytes;
    std::int64_t handle;
  };
  const std::string crlf = Lines(Door32("2", "7"));
  // Built by hand because Lines ends its lines with CR LF. Cutting the last byte of this text
  // later removes exactly one line end.
  std::string lf;
  for (const std::string& line : Door32("2", "7")) lf += line + "\n";
  const Case cases[] = {
      {"CR LF lines", "DOOR32.SYS", crlf, 7},
      {"LF-only lines", "DOOR32.SYS", lf, 7},
      {"a last line without a line end", "DOOR32.SYS", lf.substr(0, lf.size() - 1), 7},
      {"a trailing Ctrl-Z", "DOOR32.SYS", crlf + "\x1a", 7},
      {"a handle of -1", "DOOR32.SYS", Lines(Door32("2", "-1")), -1},
      {"a lower-case file name", "door32.sys", lf, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tests::TempDirectory dir;
    tests::WriteBytes(dir / "LINKTO.BBS", Lines(Door32Link(dir / "DOOR32.SYS")));
    // The link file names DOOR32.SYS in capitals even when the file on disk is door32.sys, so on a
    // case-sensitive disk the read must still find it.
    tests::WriteBytes(dir / c.fileName, c.bytes);
    DoorFixture f;
    // Only the file system is real here. Console, clock, lines and process stay fakes, so the
    // opens can still be counted.
    platform::posix::PosixFileSystem disk;
    platform::Host host{f.fake.console, f.fake.keyboard, f.fake.clock,  f.fake.waiter,
                        disk,           f.fake.lines,    f.fake.process};
    Door door(host);
    // LINKTO.BBS is looked for in the current directory, so the process has to move there for the
    // read. The catch lets control reach the line that moves it back, and without that the later
    // cases and tests would run in this directory.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    try {
      ReadCallerInfo(door);
    } catch (const fakes::ProgramEnded&) {
      ADD_FAILURE() << f.fake.console.RowText(1);
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(door.state.callerName, "Jo Wren");
    EXPECT_EQ(door.state.comPort, 2);
    EXPECT_EQ(door.state.minutesLeft, 45);
    EXPECT_EQ(door.state.portSpeed, 0);  // the port is locked
    EXPECT_EQ(f.fake.lines.socketOpens, 1);
    // The handle reaches the socket open unchanged, even -1; refusing it is left to the open
    // itself.
    EXPECT_EQ(f.fake.lines.lastSocket, c.handle);
  }
}

TEST(Door32, ATelnetCallerIsOnTheSocketOrElseOnStandardIo) {
  struct Case {
    const char* what;
    std::string commType;
    std::string handle;
    std::string fossil;
    int socketThere;  // the handle that is an open socket, -1 none
    // At most one of onSocket, onConnection and onLentPort is true in a row. With none of them the
    // door opens a COM device instead, as in the last row.
    bool onSocket;
    bool onConnection;
    // The defaults let the telnet rows leave out the serial fields.
    int portThere = -1;  // the handle that is an open serial port, -1 none
    bool onLentPort = false;
  } cases[] = {
      {"the socket", "2", "7", "0", 7, true, false},
      {"the socket answers a FOSSIL request", "2", "7", "1", 7, true, false},
      {"no socket by that number", "2", "7", "0", -1, false, true},
      {"a handle of -1", "2", "-1", "1", 7, false, true},
      {"an empty handle", "2", "", "0", 7, false, true},
      {"a serial caller on the port the BBS lends", "1", "9", "0", -1, false, false, 9, true},
      {"the lent port answers a FOSSIL request", "1", "9", "1", -1, false, false, 9, true},
      {"a serial handle that is no port: a COM port as before", "1", "7", "0", 7, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture f;
    f.fake.files.files["LINKTO.BBS"] = Lines(Door32Link("DOOR32.SYS", c.fossil));
    f.fake.files.files["DOOR32.SYS"] = Lines(Door32(c.commType, c.handle));
    // The fake has one open socket and one open serial port at most. A row whose handle matches
    // neither shows what the door falls back to: standard input and output for a telnet caller, a
    // COM device for a serial one.
    f.fake.lines.socketHandle = c.socketThere;
    f.fake.lines.lentPortHandle = c.portThere;
    EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
    EXPECT_EQ(f.door.state.remotePort, std::stoi(c.commType));
    EXPECT_TRUE(f.door.port.IsOpen());
    EXPECT_EQ(f.fake.lines.connectionOpens, c.onConnection ? 1 : 0);
    // The || operators bind tighter than ?:, so any one of the three flags makes the expected
    // count 0.
    EXPECT_EQ(f.fake.lines.deviceOpens, c.onSocket || c.onConnection || c.onLentPort ? 0 : 1);
    // This counts attempts, not successes: a serial caller's handle is tried once even when it is
    // no port, and the COM device is opened after that.
    EXPECT_EQ(f.fake.lines.lentPortOpens, c.commType == "1" ? 1 : 0);
    // Standard output is the sysop's unless the caller is on it.
    EXPECT_EQ(f.fake.display.started, !c.onConnection);
  }
  // A socket on standard input: the caller's, and standard output with it.
  DoorFixture f;
  f.fake.files.files["LINKTO.BBS"] = Lines(Door32Link("DOOR32.SYS"));
  f.fake.files.files["DOOR32.SYS"] = Lines(Door32("2", "0"));
  // Handle 0 is standard input. The socket is opened as for other handles, but here the display
  // must stay off, unlike the socket rows above.
  f.fake.lines.socketHandle = 0;
  EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
  EXPECT_EQ(f.fake.lines.socketOpens, 1);
  EXPECT_EQ(f.fake.lines.connectionOpens, 0);
  EXPECT_FALSE(f.fake.display.started);
}

TEST(Door32, ALocalLogonOpensNothingAndNoLineFailsAFossilRequest) {
  DoorFixture f;
  f.fake.files.files["LINKTO.BBS"] = Lines(Door32Link("DOOR32.SYS", "1"));
  f.fake.files.files["DOOR32.SYS"] = Lines(Door32("0", "-1"));
  // A socket is there to be opened, so the zero counts below come from comm type 0 and not from a
  // lack of lines. The FOSSIL flag of 1 must not turn a local logon into a failure either.
  f.fake.lines.socketHandle = 7;
  EXPECT_EQ(f.ReadCallerInfoAlone(), -1);
  EXPECT_EQ(f.door.state.comPort, 0);
  EXPECT_FALSE(f.door.port.IsOpen());
  EXPECT_EQ(f.fake.lines.connectionOpens + f.fake.lines.deviceOpens, 0);

  DoorFixture none;
  none.fake.files.files["LINKTO.BBS"] = Lines(Door32Link("DOOR32.SYS", "1"));
  none.fake.files.files["DOOR32.SYS"] = Lines(Door32("2", "7"));
  // This takes away standard input and output, the last resort of a telnet caller without a
  // socket. Nothing is left to answer the FOSSIL request, so the door reports it and ends with
  // status 0.
  none.fake.lines.connectionPresent = false;
  EXPECT_EQ(none.ReadCallerInfoAlone(), 0);
  EXPECT_EQ(none.fake.process.reported.at(0), " SYSOP: Fossil was not initialized correctly.");
}

}  // namespace
