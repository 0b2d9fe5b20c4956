// The telnet side of the demo BBS's connections: what the BBS offers on
// connect, the decoder that turns a caller's telnet stream into the keys the
// door reads, and the escaping of the door's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;

// Sent on connect: the BBS echoes and suppresses go-ahead, and asks the
// caller to do the same, so that keys arrive one at a time, unechoed.
std::string TelnetGreeting();

// Doubles every 0xFF so that the caller's client takes it as data.
std::string EscapeIac(std::string_view bytes);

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
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };

  void FeedByte(std::uint8_t byte, std::string& data, std::string& replies);
  void Command(std::uint8_t byte, std::string& data);
  void Data(std::uint8_t byte, std::string& data);
  void Answer(std::uint8_t option, std::string& replies) const;

  State state_ = State::kData;
  std::uint8_t verb_ = 0;  // WILL, WONT, DO or DONT while its option byte is awaited
  bool afterCr_ = false;   // the last data byte was CR: a NUL or LF now is dropped
};

}  // namespace bbs
