// SPDX-License-Identifier: MIT
// The one place a program gets its real host: MakeHost builds the binding of
// the operating system this build is for (the CMake target natter_host picks
// it), so no main names a binding.
#pragma once

#include <memory>

#include "platform/host.h"

namespace platform {

struct HostOptions {
  // The rows that the console scrolls and clears: 24 for the door, whose row
  // 25 is the status line; 25 for the setup utility.
  int textArea = 25;
  // The sysop's terminal shows the program on a screen of its own (a
  // terminal's alternate screen, as full-screen programs use), and gets its
  // own screen back, as it was, at the end: the door, whose visit leaves
  // nothing behind. Otherwise the last picture stays (the setup utility,
  // whose last screen may be one to read). Windows' console ignores it.
  bool ownScreen = false;
};

// The host's parts, owned; destroying it puts the sysop's terminal and the
// caller's line back as the program found them.
class HostBinding {
 public:
  virtual ~HostBinding() = default;
  virtual Host& host() = 0;
};

std::unique_ptr<HostBinding> MakeHost(const HostOptions& options);

}  // namespace platform
