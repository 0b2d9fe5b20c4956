// SPDX-License-Identifier: MIT
// Everything the programs reach of the host, in one place; made once by the
// program's main (real bindings) or by a test (fakes).
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/serial_line.h"
#include "platform/waiter.h"

namespace platform {

struct Host {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  Waiter& waiter;
  FileSystem& files;
  SerialLines& lines;
  Process& process;
};

}  // namespace platform
