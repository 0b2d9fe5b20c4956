// The telnet decoder's state machine and the BBS's side of negotiation.
#include "tools/demo_bbs/telnet.h"

namespace bbs {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::string Triple(std::uint8_t verb, std::uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

std::string TelnetGreeting() {
  return Triple(kWill, kOptionEcho) + Triple(kWill, kOptionSuppressGoAhead) +
         Triple(kDo, kOptionSuppressGoAhead);
}

std::string EscapeIac(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (char byte : bytes) {
    escaped += byte;
    if (static_cast<std::uint8_t>(byte) == kIac) escaped += byte;
  }
  return escaped;
}

void TelnetDecoder::Feed(std::string_view input, std::string& data, std::string& replies) {
  for (char byte : input) FeedByte(static_cast<std::uint8_t>(byte), data, replies);
}

void TelnetDecoder::FeedByte(std::uint8_t byte, std::string& data, std::string& replies) {
  switch (state_) {
    case State::kData:
      if (byte == kIac) {
        state_ = State::kCommand;
      } else {
        Data(byte, data);
      }
      return;
    case State::kCommand:
      Command(byte, data);
      return;
    case State::kOption:
      Answer(byte, replies);
      state_ = State::kData;
      return;
    case State::kSubnegotiation:
      if (byte == kIac) state_ = State::kSubnegotiationIac;
      return;
    case State::kSubnegotiationIac:
      // IAC SE ends the subnegotiation and IAC IAC is a data byte inside it.
      // Any other command means the client never sent its SE: the
      // subnegotiation is over and this byte is the command.
      if (byte == kSe) {
        state_ = State::kData;
      } else if (byte == kIac) {
        state_ = State::kSubnegotiation;
      } else {
        Command(byte, data);
      }
      return;
  }
}

// The byte after an IAC.
void TelnetDecoder::Command(std::uint8_t byte, std::string& data) {
  if (byte == kIac) {
    state_ = State::kData;
    Data(byte, data);
  } else if (byte >= kWill && byte <= kDont) {
    verb_ = byte;
    state_ = State::kOption;
  } else if (byte == kSb) {
    state_ = State::kSubnegotiation;
  } else {
    state_ = State::kData;  // NOP, GA, AYT and the like carry no data
  }
}

void TelnetDecoder::Data(std::uint8_t byte, std::string& data) {
  const bool dropped = afterCr_ && (byte == 0 || byte == kLf);
  afterCr_ = !dropped && byte == kCr;
  if (!dropped) data += static_cast<char>(byte);
}

// What a WILL, WONT, DO or DONT of `option` calls for.
void TelnetDecoder::Answer(std::uint8_t option, std::string& replies) const {
  if (verb_ == kDo && option != kOptionEcho && option != kOptionSuppressGoAhead) {
    replies += Triple(kWont, option);
  } else if (verb_ == kWill && option != kOptionSuppressGoAhead) {
    replies += Triple(kDont, option);
  }
}

}  // namespace bbs
