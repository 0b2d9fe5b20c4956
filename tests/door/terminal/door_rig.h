// SPDX-License-Identifier: MIT
// A door on the fake host, as the terminal tests use it: a local caller by
// default, a remote one on the BBS's connection after Remote().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/terminal/local_ansi.h"
#include "tests/fakes/fake_host.h"

namespace terminal_test {

// Bytes as a trace shows them: ESC and other control bytes spelled out.
inline std::string Visible(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      shown += "ESC";
    } else if (c < 0x20 || c >= 0x7f) {
      shown += std::string("<") + kHex[c >> 4] + kHex[c & 15] + ">";
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

struct DoorRig {
  fakes::FakeHost fake;
  Door door{fake.host};

  DoorRig() { fake.console.SetTextArea(kTextAreaRows); }

  // Opens the port on the caller's connection and arms the carrier checks.
  DoorRig& Remote() {
    std::int16_t irq = 0;
    std::string error;
    door.port.OpenPort(1, irq, 8, 0, 1, 0, 0, /*useFossil=*/1, error);
    door.state.remotePort = 1;
    return *this;
  }
  // Everything the caller's terminal received.
  const std::string& Received() { return fake.line().received; }
  // The caller hangs up `after` seconds from now.
  void HangUp(double after = 0) { fake.line().hangUpAt = fake.clock.now + after; }
  platform::Console& Console() { return fake.console; }
  const platform::Cell& Cell(int row, int column) { return fake.console.View().At(row, column); }
};

}  // namespace terminal_test
