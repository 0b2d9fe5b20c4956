// SPDX-License-Identifier: MIT
// The serial port component on the test binding's lines: which binding
// OpenPort picks, and what the other operations do on each.
#include "door/serial/serial_port.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_host.h"

namespace {

using fakes::FakeClock;
using fakes::FakeLines;

// Differs from the 0 that a failed FOSSIL open leaves, so a row can tell an irq that was set from
// one that was not touched.
constexpr std::int16_t kUntouched = 7;  // irq before OpenPort

// One row: the arguments and the state of the fake lines go in, the rest is what must come out.
// With the flag and a real port, irq carries the result: kFossilSignature on success, 0 on
// failure. Without the flag, a failed device shows as lost carrier and a text in error.
struct OpenCase {
  const char* name;
  int port;
  int useFossil;
  std::int32_t speed;
  bool connectionPresent;
  const char* deviceError;  // non-empty: the device cannot be opened
  // What comes of it.
  std::int16_t irq;
  // Counts attempts, not successes: the row without a connection has 1 here while open is false.
  int connectionOpens;
  int deviceOpens;
  bool open;
  bool carrierLost;
};

// clang-format off
const OpenCase kOpenCases[] = {
    // name                                   port fossil speed  conn  deviceError     irq               conn dev open   lost
    {"port 0 with the flag is inert",           0, 1,     38400, true, "",             kUntouched,       0,   0,  false, false},
    {"port 0 without the flag is inert",        0, 0,     38400, true, "",             kUntouched,       0,   0,  false, false},
    {"flag, FOSSIL rate: the connection",       1, 1,     38400, true, "",             kFossilSignature, 1, 0, true, false},
    {"flag, rate 0 leaves the speed: a FOSSIL rate", 2, 1, 0,    true, "",             kFossilSignature, 1, 0, true, false},
    {"flag, 300 is the lowest FOSSIL rate",     1, 1,     300,   true, "",             kFossilSignature, 1, 0, true, false},
    {"flag, no FOSSIL rate: nothing taken",     1, 1,     57600, true, "",             0,                0,   0,  false, false},
    {"flag, no connection: no signature",       1, 1,     19200, false, "",            0,                1,   0,  false, false},
    {"no flag: the COM port's device",          2, 0,     19200, true, "",             kUntouched,       0,   1,  true,  false},
    {"no flag, device fails: no carrier",       3, 0,     9600,  true, "no such device", kUntouched,     0,   1,  false, true},
};
// clang-format on

TEST(SerialPort, OpenPortPicksTheBinding) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    FakeLines lines(clock);
    lines.connectionPresent = c.connectionPresent;
    lines.deviceError = c.deviceError;
    // Due at time 0, so already waiting on the line; whether the port hands it out depends on
    // being open.
    lines.line->incoming.push_back({0, "x"});
    SerialPort port(lines);
    std::int16_t irq = kUntouched;
    std::string error;
    port.OpenPort(c.port, irq, 8, 0, 1, c.speed, 0, c.useFossil, error);

    EXPECT_EQ(irq, c.irq);
    EXPECT_EQ(lines.connectionOpens, c.connectionOpens);
    EXPECT_EQ(lines.deviceOpens, c.deviceOpens);
    EXPECT_EQ(port.IsOpen(), c.open);
    EXPECT_EQ(port.CarrierLost(), c.carrierLost);
    EXPECT_EQ(error, c.deviceError) << "only a device that fails gives a reason";
    // Only an open line with carrier has anything to read, or takes bytes.
    EXPECT_EQ(port.CharsWaiting(), c.open);
    EXPECT_EQ(port.ReadChar(), c.open ? 'x' : 0);
    // On a port that did not open, the text is dropped and the line receives nothing.
    port.SendString("hello");
    EXPECT_EQ(lines.line->received, c.open ? "hello" : "");
  }
}

TEST(SerialPort, TheDeviceGetsTheLineSettings) {
  FakeClock clock;
  FakeLines lines(clock);
  SerialPort port(lines);
  std::int16_t irq = 0;
  std::string error;
  // In order: port, irq, data bits, parity, stop bits, speed, flow control, FOSSIL flag and error.
  // With flag 0 the settings go to the device as given.
  port.OpenPort(4, irq, 7, 2, 2, 2400, 3, 0, error);
  EXPECT_EQ(lines.lastPort, 4);
  EXPECT_EQ(lines.lastSettings.dataBits, 7);
  EXPECT_EQ(lines.lastSettings.parity, 2);
  EXPECT_EQ(lines.lastSettings.stopBits, 2);
  EXPECT_EQ(lines.lastSettings.speed, 2400);
  EXPECT_EQ(lines.lastSettings.flowControl, 3);
}

TEST(SerialPort, ClosePortRestoresTheLineOnce) {
  for (const int useFossil : {0, 1}) {
    SCOPED_TRACE(useFossil != 0 ? "the connection" : "a device");
    FakeClock clock;
    FakeLines lines(clock);
    SerialPort port(lines);
    std::int16_t irq = 0;
    std::string error;
    port.OpenPort(1, irq, 8, 0, 1, 38400, 0, useFossil, error);
    ASSERT_TRUE(port.IsOpen());
    port.ClosePort();
    EXPECT_EQ(lines.line->restores, 1);
    EXPECT_FALSE(port.IsOpen());
    // Closing lets go of the line, so a second call finds none and must not restore the caller's
    // line again.
    port.ClosePort();
    EXPECT_EQ(lines.line->restores, 1) << "a closed port has nothing left to restore";
    EXPECT_EQ(port.ReadChar(), 0);
  }
  // New fakes, so that the restore count starts at 0 for a port that was not opened.
  FakeClock clock;
  FakeLines lines(clock);
  SerialPort inert(lines);
  inert.ClosePort();
  EXPECT_EQ(lines.line->restores, 0) << "port 0 opened nothing";
}

TEST(SerialPort, ReadCharGivesTheBytesInOrderThenZero) {
  FakeClock clock;
  FakeLines lines(clock);
  SerialPort port(lines);
  std::int16_t irq = 0;
  std::string error;
  port.OpenPort(1, irq, 8, 0, 1, 38400, 0, 1, error);
  EXPECT_FALSE(port.CharsWaiting());
  EXPECT_EQ(port.ReadChar(), 0) << "nothing waiting";
  // Arrival times are compared with the fake clock: the bytes become readable when it reaches
  // them, without a real wait.
  lines.line->incoming.push_back({clock.now + 1, std::string("a\xFF", 2)});
  EXPECT_FALSE(port.CharsWaiting()) << "not arrived yet";
  clock.now += 1;
  ASSERT_TRUE(port.CharsWaiting());
  EXPECT_EQ(port.ReadChar(), 'a');
  // The result must be 255. A byte read through a signed char would come out as -1 and could pass
  // for a failure.
  EXPECT_EQ(port.ReadChar(), 0xFF) << "a byte above 127 is no error";
  EXPECT_EQ(port.ReadChar(), 0);
  EXPECT_FALSE(port.CharsWaiting());
}

TEST(SerialPort, AfterCarrierLossNothingWaitsAndSendingStops) {
  FakeClock clock;
  FakeLines lines(clock);
  SerialPort port(lines);
  std::int16_t irq = 0;
  std::string error;
  port.OpenPort(1, irq, 8, 0, 1, 38400, 0, 1, error);
  lines.line->incoming.push_back({0, "unread"});
  // The fake line takes three bytes and then loses the carrier. The text sent stops at hel, and
  // CharsWaiting then answers false although the waiting bytes were not taken off the line.
  lines.line->sendLimit = 3;
  port.SendString("hello");
  EXPECT_EQ(lines.line->received, "hel") << "the caller hung up after three bytes";
  EXPECT_TRUE(port.CarrierLost());
  EXPECT_FALSE(port.CharsWaiting()) << "bytes left from before the hang-up are not offered";
}

TEST(SerialPort, PurgeInputDropsWhatArrived) {
  FakeClock clock;
  FakeLines lines(clock);
  SerialPort port(lines);
  std::int16_t irq = 0;
  std::string error;
  port.OpenPort(1, irq, 8, 0, 1, 38400, 0, 0, error);
  lines.line->incoming.push_back({0, "typed ahead"});
  port.PurgeInput();
  EXPECT_EQ(lines.line->purges, 1);
  EXPECT_FALSE(port.CharsWaiting());
  // inert shares the same fake lines, so a purge on its part would raise the count to 2.
  SerialPort inert(lines);
  inert.PurgeInput();
  EXPECT_EQ(lines.line->purges, 1) << "port 0 has no line to purge";
}

}  // namespace
