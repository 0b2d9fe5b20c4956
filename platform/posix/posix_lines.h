// SPDX-License-Identifier: MIT
// The caller's connection on a POSIX host: the BBS's connection on standard
// input and output, a socket inherited from the BBS, or a serial device for a
// COM port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/posix/poll_registry.h"
#include "platform/serial_line.h"

namespace platform::posix {

class PosixLines : public SerialLines {
 public:
  // Looks now whether standard input and output are open.
  explicit PosixLines(PollRegistry& registry);
  // Takes the answer from a look made earlier, at the program's start.
  PosixLines(PollRegistry& registry, bool connectionPresent);
  ~PosixLines() override;

  // Standard input and output as the caller's connection, when both were open
  // at the look this object made or was told of.
  // A terminal device is put in raw mode for the visit.
  std::unique_ptr<SerialLine> OpenConnection() override;
  // The caller on inherited socket `handle`, telnet on it.
  std::unique_ptr<SerialLine> OpenSocket(std::int64_t handle) override;
  // An entry "COMn" in the current directory (a link to the node's device).
  bool DeviceNamed(int port) override;
  // The device that "COMn" names.
  std::unique_ptr<SerialLine> OpenDevice(int port, const LineSettings& settings,
                                         std::string& error) override;

  // Puts the connection's terminal settings back (every way out). Only
  // async-signal-safe calls, so the fatal-signal handler may use it.
  static void RestoreConnectionNow();

 private:
  PollRegistry& registry_;
  bool connectionPresent_;
};

}  // namespace platform::posix
