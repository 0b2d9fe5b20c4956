// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/posix_line_io.h"

namespace platform::posix {

namespace {

struct Rate {
  std::int32_t bitsPerSecond;
  speed_t constant;
};

// The standard rates the host knows; a rate not listed leaves the speed.
constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

std::optional<speed_t> SpeedConstant(std::int32_t bitsPerSecond) {
  for (const Rate& rate : kRates) {
    if (rate.bitsPerSecond == bitsPerSecond) return rate.constant;
  }
  return std::nullopt;
}

// The entry the sysop makes for COMn in the node directory.
std::string DevicePath(int port) {
  return "COM" + std::to_string(port);
}

// The name the sysop knows the device by: where a "COMn" link points.
std::string ShownName(const std::string& path) {
  char target[256];
  const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  if (length <= 0) return path;
  return std::string(target, static_cast<std::size_t>(length));
}

std::string Reason(int port, const std::string& path, int error) {
  return "COM" + std::to_string(port) + ": " + ShownName(path) + ": " + std::strerror(error);
}

class DeviceLine : public DescriptorLine {
 public:
  DeviceLine(PollRegistry& registry, int fd, const termios& saved,
             std::optional<int> savedModemLines)
      : DescriptorLine(registry, fd, fd), saved_(saved), savedModemLines_(savedModemLines) {
    ReadSideIsTerminal(true);  // its settings were read: a terminal
  }
  // Closing does not hang up: HUPCL was cleared.
  ~DeviceLine() override {
    Flush();
    close(ReadFd());
  }

  bool CarrierLost() override;
  void Restore() override;
  bool WritesNeverBlock() const override { return true; }  // opened non-blocking

 private:
  termios saved_;
  std::optional<int> savedModemLines_;  // none on a device without modem lines
};

bool DeviceLine::CarrierLost() {
  if (IsLost() || !DueForLook()) return IsLost();
  if (savedModemLines_) {
    int lines = 0;
    // A device that no longer answers (unplugged) has lost its caller too.
    if (ioctl(ReadFd(), TIOCMGET, &lines) != 0 || (lines & TIOCM_CAR) == 0) MarkLost();
  }
  return IsLost() || LookForHangUp();
}

void DeviceLine::Restore() {
  Flush();
  termios before = saved_;
  before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(ReadFd(), TCSANOW, &before);
  if (savedModemLines_) {
    int lines = *savedModemLines_;
    ioctl(ReadFd(), TIOCMSET, &lines);
  }
}

// Sets the line up on an open descriptor; an errno value when it cannot be.
std::optional<int> SetUp(int fd, const LineSettings& settings, termios& saved,
                         std::optional<int>& modemLines) {
  if (tcgetattr(fd, &saved) != 0) return errno;
  int lines = 0;
  // A pty answers ENOTTY or EINVAL: it has no modem lines.
  if (ioctl(fd, TIOCMGET, &lines) == 0) modemLines = lines;
  const termios raw = DeviceTermios(saved, settings);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return errno;
  if (modemLines) {
    int raise = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &raise);
  }
  return std::nullopt;
}

}  // namespace

bool DeviceEntryExists(int port) {
  struct stat entry {};
  return lstat(DevicePath(port).c_str(), &entry) == 0;
}

termios DeviceTermios(const termios& current, const LineSettings& settings) {
  termios raw = current;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  raw.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
  if (settings.parity == 1) raw.c_cflag |= PARENB | PARODD;
  if (settings.parity == 2) raw.c_cflag |= PARENB;
  if (settings.stopBits == 2) raw.c_cflag |= CSTOPB;
  if (settings.flowControl == 2 || settings.flowControl == 3) raw.c_cflag |= CRTSCTS;
  if (settings.flowControl == 1 || settings.flowControl == 3) raw.c_iflag |= IXON | IXOFF;
  raw.c_cflag |= CREAD | CLOCAL;
  if (settings.speed != 0) {
    if (const std::optional<speed_t> speed = SpeedConstant(settings.speed)) {
      cfsetispeed(&raw, *speed);
      cfsetospeed(&raw, *speed);
    }
  }
  return raw;
}

std::unique_ptr<SerialLine> OpenDeviceLine(PollRegistry& registry, int port,
                                           const LineSettings& settings, std::string& error) {
  const std::string path = DevicePath(port);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(port, path, errno);
    return nullptr;
  }
  termios saved{};
  std::optional<int> modemLines;
  if (const std::optional<int> failure = SetUp(fd, settings, saved, modemLines)) {
    close(fd);
    error = Reason(port, path, *failure);
    return nullptr;
  }
  return std::make_unique<DeviceLine>(registry, fd, saved, modemLines);
}

}  // namespace platform::posix
