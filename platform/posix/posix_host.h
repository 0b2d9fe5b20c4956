// SPDX-License-Identifier: MIT
// The real host: the sysop's terminal, the files, the clock, the serial
// devices and the BBS's connection of a POSIX system. The only code that
// includes operating-system headers lives in this folder.
#pragma once

#include <memory>

#include "platform/make_host.h"

namespace platform::posix {

class PosixHost final : public HostBinding {
 public:
  // `textArea` is the number of rows that the console scrolls and clears (24
  // for the door, whose row 25 is the status line; 25 for the setup utility);
  // `ownScreen` puts the picture on a screen of the terminal's own.
  explicit PosixHost(int textArea, bool ownScreen = false);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Host& host() override;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace platform::posix
