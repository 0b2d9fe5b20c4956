// SPDX-License-Identifier: MIT
// A COM port as a host serial device, tried on a pty that a "COMn" link in a
// scratch directory points to (a real /dev/ttyS* is never opened: ttyS0 is
// the kernel's console on these machines).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/posix/posix_line_device.h"
#include "platform/posix/posix_lines.h"
#include "tests/platform/posix/pty_pair.h"

namespace {

using platform::LineSettings;
using platform::posix::DeviceTermios;
using platform::posix::PollRegistry;
using platform::posix::PosixLines;
using serial_test::LostWithinASecond;
using serial_test::PtyPair;
using serial_test::SameSettings;

// A node directory of its own, with COM1 linked to a fresh pty.
class LineDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_NE(mkdtemp(node_), nullptr);
    ASSERT_EQ(chdir(node_), 0);
    ASSERT_EQ(symlink(pty_.slavePath().c_str(), "COM1"), 0);
  }
  void TearDown() override {
    for (const char* entry : {"COM1", "COM2", "COM3"}) unlink(entry);
    if (chdir(home_) != 0) ADD_FAILURE() << "cannot return to " << home_;
    rmdir(node_);
  }

  PtyPair pty_;
  PollRegistry registry_;
  PosixLines lines_{registry_};
  std::string error_;

 private:
  char home_[PATH_MAX] = {};
  char node_[32] = "/tmp/natter-lines-XXXXXX";
};

TEST_F(LineDevice, SetsTheLineUpAndPutsItBack) {
  termios before = pty_.Settings();
  before.c_cflag |= HUPCL;  // as a BBS might leave it
  pty_.Apply(before);
  before = pty_.Settings();
  {
    auto line = lines_.OpenDevice(1, {7, 2, 2, 9600, 3}, error_);
    ASSERT_TRUE(line) << error_;
    EXPECT_EQ(registry_.Descriptors().size(), 1u);
    const termios set = pty_.Settings();
    // A pty keeps CS8 and no parity whatever it is told; the rest shows.
    EXPECT_TRUE(set.c_cflag & CSTOPB);
    EXPECT_TRUE(set.c_cflag & CRTSCTS);
    EXPECT_TRUE(set.c_cflag & CLOCAL);
    EXPECT_TRUE(set.c_cflag & CREAD);
    EXPECT_FALSE(set.c_cflag & HUPCL);
    EXPECT_EQ(set.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(cfgetospeed(&set), B9600);
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(set.c_oflag & OPOST, 0u);
    line->Restore();
    termios expected = before;
    expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // so the close cannot hang up
    EXPECT_TRUE(SameSettings(pty_.Settings(), expected));
  }
  EXPECT_TRUE(registry_.Descriptors().empty());
}

TEST_F(LineDevice, SpeedZeroOrUnknownLeavesTheSpeed) {
  termios before = pty_.Settings();
  cfsetspeed(&before, B2400);
  pty_.Apply(before);
  for (const std::int32_t speed : {0, 14400}) {
    SCOPED_TRACE(speed);
    auto line = lines_.OpenDevice(1, {8, 0, 1, speed, 0}, error_);
    ASSERT_TRUE(line) << error_;
    const termios set = pty_.Settings();
    EXPECT_EQ(cfgetospeed(&set), B2400);
    EXPECT_EQ(cfgetispeed(&set), B2400);
    line->Restore();
  }
}

TEST_F(LineDevice, BytesFlowAndAHangUpIsCarrierLoss) {
  auto line = lines_.OpenDevice(1, {8, 0, 1, 38400, 0}, error_);
  ASSERT_TRUE(line) << error_;
  // A pty has no modem lines, so no DCD: the carrier holds until hang-up.
  EXPECT_FALSE(line->CarrierLost());
  pty_.Type("1\r");
  ASSERT_TRUE(PtyPair::WaitReadable(pty_.slave()));
  EXPECT_EQ(line->ReadByte(), '1');
  EXPECT_EQ(line->ReadByte(), '\r');
  EXPECT_EQ(line->ReadByte(), -1);
  EXPECT_TRUE(line->Send("wall\r\n"));
  EXPECT_TRUE(line->Flush());
  EXPECT_EQ(pty_.Received(6), "wall\r\n");
  pty_.CloseMaster();
  EXPECT_TRUE(LostWithinASecond(*line));
  EXPECT_FALSE(line->Send("gone"));
}

// A hang-up found while output is queued: the look reads the line, which
// tries the queue first; what could not be written is reported by every
// later flush, so that no screen counts as the caller's that never reached
// them.
TEST_F(LineDevice, OutputDroppedAtAHangUpIsReportedByTheNextFlush) {
  auto line = lines_.OpenDevice(1, {8, 0, 1, 38400, 0}, error_);
  ASSERT_TRUE(line) << error_;
  EXPECT_TRUE(line->Send("wall\r\n"));
  pty_.CloseMaster();
  EXPECT_TRUE(LostWithinASecond(*line));
  EXPECT_FALSE(line->Flush());
  EXPECT_FALSE(line->Flush());
}

// A flush comes before every wait, the short ones outside the waiter (a lock)
// included: the first carrier test after it looks at the line, however soon.
TEST_F(LineDevice, TheFirstCarrierTestAfterAFlushLooks) {
  auto line = lines_.OpenDevice(1, {8, 0, 1, 38400, 0}, error_);
  ASSERT_TRUE(line) << error_;
  EXPECT_FALSE(line->CarrierLost());
  EXPECT_TRUE(line->Send("banner\r\n"));
  EXPECT_TRUE(line->Flush());
  EXPECT_EQ(pty_.Received(8), "banner\r\n");
  pty_.CloseMaster();
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(LineDevice, ADeviceThatCannotBeOpenedGivesTheReason) {
  ASSERT_EQ(symlink("/nonexistent/ttyUSB9", "COM2"), 0);
  std::ofstream("COM3") << "not a terminal";
  struct Case {
    int port;
    const char* reason;
  };
  const Case cases[] = {
      {5, "COM5: COM5: No such file or directory"},  // never a /dev/ttyS* by guess
      {2, "COM2: /nonexistent/ttyUSB9: No such file or directory"},
      {3, "COM3: COM3: Inappropriate ioctl for device"},
  };
  EXPECT_FALSE(lines_.DeviceNamed(5));
  EXPECT_TRUE(lines_.DeviceNamed(2)) << "a dangling link still names a device";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    error_.clear();
    EXPECT_FALSE(lines_.OpenDevice(c.port, {}, error_));
    EXPECT_EQ(error_, c.reason);
  }
  EXPECT_TRUE(registry_.Descriptors().empty());
}

// The line format itself, since a pty will not show data bits or parity.
TEST(LineDeviceTermios, LineFormatFromTheSettings) {
  struct Case {
    LineSettings settings;
    tcflag_t size;
    bool parity;
    bool odd;
    bool twoStops;
    bool rtsCts;
    bool xonXoff;
  };
  const Case cases[] = {
      {{8, 0, 1, 0, 0}, CS8, false, false, false, false, false},
      {{7, 2, 2, 0, 3}, CS7, true, false, true, true, true},
      {{7, 1, 1, 0, 1}, CS7, true, true, false, false, true},
      {{8, 2, 1, 0, 2}, CS8, true, false, false, true, false},
      {{5, 3, 0, 0, 4}, CS8, false, false, false, false, false},
  };
  termios current{};
  current.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
  current.c_iflag = IXON | IXOFF | ICRNL;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings.dataBits << " bits, parity " << c.settings.parity
                                    << ", flow " << c.settings.flowControl);
    const termios raw = DeviceTermios(current, c.settings);
    EXPECT_EQ(raw.c_cflag & CSIZE, c.size);
    EXPECT_EQ((raw.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((raw.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((raw.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ((raw.c_cflag & CRTSCTS) != 0, c.rtsCts);
    EXPECT_EQ((raw.c_iflag & (IXON | IXOFF)) != 0, c.xonXoff);
    EXPECT_EQ(raw.c_cflag & (HUPCL | CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  }
}

}  // namespace
