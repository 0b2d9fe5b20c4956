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

namespace platform {

inline constexpr std::uint8_t kTelnetIac = 255;
inline constexpr std::uint8_t kTelnetDont = 254;
inline constexpr std::uint8_t kTelnetDo = 253;
inline constexpr std::uint8_t kTelnetWont = 252;
inline constexpr std::uint8_t kTelnetWill = 251;
inline constexpr std::uint8_t kTelnetSb = 250;
inline constexpr std::uint8_t kTelnetSe = 240;

// Takes the data out of a caller's telnet stream, read by read. Option
// negotiation (IAC WILL/WONT/DO/DONT x) and subnegotiation (IAC SB ... IAC SE)
// are skipped whole, any other command (IAC x) too, wherever the reads split
// them. Nothing is answered: the BBS did the negotiating.
class TelnetDecoder {
 public:
  // Appends the data bytes of `input` to `data`.
  void Feed(std::string_view input, std::string& data);

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };

  void FeedByte(std::uint8_t byte, std::string& data);
  void Command(std::uint8_t byte, std::string& data);
  void Data(std::uint8_t byte, std::string& data);

  State state_ = State::kData;
  bool afterCr_ = false;  // the last data byte was CR: a NUL or LF now is dropped
};

// `bytes` with every FFh doubled, so that the caller's client shows it as the
// CP437 glyph instead of taking it for a command.
std::string TelnetEncode(std::string_view bytes);

}  // namespace platform
