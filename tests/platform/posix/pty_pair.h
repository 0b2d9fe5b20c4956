// SPDX-License-Identifier: MIT
// A pseudo-terminal pair for the line tests: the slave is the door's side,
// the master plays the caller (closing it is a hang-up).
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tools/pty/pty_program.h"

namespace serial_test {

// The line is looked at no more than once a millisecond, so a hang-up is seen
// on a look a moment later: asks `lost` again for up to a second.
template <typename Line>
bool LostWithinASecond(Line& line) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (line.CarrierLost()) return true;
    usleep(1000);
  }
  return false;
}

struct PtyPair : public pty::PtyPair {
  void Type(const std::string& bytes) const {
    if (write(master(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return;
  }
  // What the door sent, gathered until `count` bytes came or nothing more
  // arrives within a second.
  std::string Received(std::size_t count) const {
    std::string bytes;
    char chunk[256];
    while (bytes.size() < count && WaitReadable(master())) {
      const ssize_t got = read(master(), chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  termios Settings() const {
    termios settings{};
    tcgetattr(slave(), &settings);
    return settings;
  }
  void Apply(const termios& settings) const { tcsetattr(slave(), TCSANOW, &settings); }

  // Bytes typed on the master reach the slave through the kernel a moment
  // later: the tests wait for them rather than guess.
  static bool WaitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 1000) == 1;
  }
};

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         cfgetispeed(&a) == cfgetispeed(&b);
}

}  // namespace serial_test
