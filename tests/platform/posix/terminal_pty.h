// SPDX-License-Identifier: MIT
// A pseudo-terminal for the sysop's-terminal tests: the slave is the
// program's terminal, the master plays the sysop's terminal emulator.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tools/pty/pty_program.h"

namespace posix_test {

struct TerminalPty : public pty::PtyPair {
  bool Type(std::string_view bytes) const {
    return write(master(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void Resize(int rows, int columns) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master(), TIOCSWINSZ, &size);
  }
  // What the program wrote, gathered until it ends with `ending` or five
  // seconds pass.
  std::string ReadUntil(std::string_view ending) const {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bytes.ends_with(ending) && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{master(), POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t got = read(master(), chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  termios Modes() const {
    termios modes{};
    tcgetattr(slave(), &modes);
    return modes;
  }
};

}  // namespace posix_test
