// SPDX-License-Identifier: MIT
// The door's run state and the context every door operation works on.
#pragma once

#include <cstdint>
#include <memory>

#include "common/text.h"
#include "door/command_line.h"
#include "door/serial/serial_port.h"
#include "platform/host.h"

// The program-wide variables of one visit; value-initialised means "all
// cleared at start" (numbers 0, texts empty).
struct DoorState {
  std::int16_t nodeNumber = 0;
  Text bbsName;
  std::int16_t statusLineOn = 0;
  Text doorDirectory;
  std::int16_t parity = 0;
  std::int16_t dataBits = 0;
  std::int16_t stopBits = 0;
  std::int16_t portIrq = 0;
  std::int16_t flowControl = 0;
  std::int16_t releaseOnExit = 0;
  std::int16_t useFossil = 0;
  Text callerName;
  std::int16_t comPort = 0;
  std::int32_t minutesLeft = 0;
  std::int32_t secondsLeft = 0;
  std::int32_t portSpeed = 0;
  std::int16_t remotePort = 0;
  std::int16_t chatState = 0;
  Text lastColour;
  std::int16_t ansiAttribute = 0;
  std::int16_t ansiForeground = 0;
  std::int16_t ansiBackground = 0;
  // The visit log: armed once the door directory is known, and how the visit
  // ended ("entry says", "quit", "idle", ...; empty for a hang-up, which the
  // carrier checks find without saying).
  bool logVisit = false;
  Text visitEnd;
};

// One visit: its state, the host it runs on and its serial port. Made once by
// main (or a test) and passed by reference to every operation.
struct Door {
  explicit Door(platform::Host& h) : host(h), port(h.lines) {}
  DoorState state{};
  platform::Host& host;
  SerialPort port;
  DoorOptions options;  // what the command line asked for beside the node
};
