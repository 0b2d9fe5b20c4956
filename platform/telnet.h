// SPDX-License-Identifier: MIT
// Telnet as the door speaks it on a caller's socket that a BBS lent it: the
// BBS has already negotiated the options, so the door only reads through the
// commands and escapes what it sends. Pure byte work, shared by every host.
//
// What reaches the door: every data byte as it was sent, IAC IAC as one FFh.
// Enter arrives from telnet clients as CR NUL or CR LF; the decoder keeps the
// CR and drops the NUL or LF after it, also when a read ends between them, so
// Enter is one CR in a single key and in a line, as on a serial line. A LF
// that follows no CR is data and reaches the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint8_t kTelnetIac = 255;
inline constexpr std::uint8_t kTelnetDont = 254;
inline constexpr std::uint8_t kTelnetDo = 253;
inline constexpr std::uint8_t kTelnetWont = 252;
inline constexpr std::uint8_t kTelnetWill = 251;
inline constexpr std::uint8_t kTelnetSb = 250;
inline constexpr std::uint8_t kTelnetSe = 240;

// One option negotiation the other side sent: IAC `verb` `option`, the verb
// WILL, WONT, DO or DONT.
struct TelnetNegotiation {
  std::uint8_t verb;
  std::uint8_t option;
};

// Takes the data out of a caller's telnet stream, read by read. Option
// negotiation (IAC WILL/WONT/DO/DONT x) and subnegotiation (IAC SB ... IAC SE)
// are skipped whole, any other command (IAC x) too, wherever the reads split
// them. The decoder answers nothing: the door's BBS did the negotiating, and
// a side that negotiates itself is handed each negotiation to answer.
class TelnetDecoder {
 public:
  // Appends the data bytes of `input` to `data`.
  void Feed(std::string_view input, std::string& data);
  // The same, and appends the negotiations in `input` to `negotiations`.
  void Feed(std::string_view input, std::string& data,
            std::vector<TelnetNegotiation>& negotiations);

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };

  void FeedByte(std::uint8_t byte, std::string& data,
                std::vector<TelnetNegotiation>* negotiations);
  void Command(std::uint8_t byte, std::string& data);
  void Data(std::uint8_t byte, std::string& data);

  State state_ = State::kData;
  std::uint8_t verb_ = 0;  // WILL, WONT, DO or DONT while its option byte is awaited
  bool afterCr_ = false;   // the last data byte was CR: a NUL or LF now is dropped
};

// `bytes` with every FFh doubled, so that the caller's client shows it as the
// CP437 glyph instead of taking it for a command.
std::string TelnetEncode(std::string_view bytes);

}  // namespace platform
