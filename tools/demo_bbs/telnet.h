// SPDX-License-Identifier: MIT
// The telnet side of the demo BBS's connections: what the BBS offers on
// connect, and its answers to the caller's negotiations on top of the
// platform's telnet decoder (the escaping of the door's output is the
// platform's TelnetEncode).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/telnet.h"

namespace bbs {

inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;

// Sent on connect: the BBS echoes and suppresses go-ahead, and asks the
// caller to do the same, so that keys arrive one at a time, unechoed.
std::string TelnetGreeting();

// Turns the caller's telnet stream into data bytes. Commands, option
// negotiation and subnegotiations are removed wherever the reads split them;
// IAC IAC gives one 0xFF; CR NUL and CR LF give CR. Options other than the
// three offered are refused (DONT for a WILL, WONT for a DO); refusals and
// acknowledgements are never answered, so no negotiation can loop.
class TelnetDecoder {
 public:
  // Appends the data bytes of `input` to `data` and the answers owed to the
  // caller to `replies`.
  void Feed(std::string_view input, std::string& data, std::string& replies);

 private:
  platform::TelnetDecoder decoder_;
  std::vector<platform::TelnetNegotiation> negotiations_;
};

}  // namespace bbs
