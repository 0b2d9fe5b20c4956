// SPDX-License-Identifier: MIT
// The telnet decoder's state machine and the escaping of sent bytes.
#include "platform/telnet.h"

namespace platform {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

}  // namespace

void TelnetDecoder::Feed(std::string_view input, std::string& data) {
  for (char byte : input) FeedByte(static_cast<std::uint8_t>(byte), data, nullptr);
}

void TelnetDecoder::Feed(std::string_view input, std::string& data,
                         std::vector<TelnetNegotiation>& negotiations) {
  for (char byte : input) FeedByte(static_cast<std::uint8_t>(byte), data, &negotiations);
}

void TelnetDecoder::FeedByte(std::uint8_t byte, std::string& data,
                             std::vector<TelnetNegotiation>* negotiations) {
  switch (state_) {
    case State::kData:
      if (byte == kTelnetIac) {
        state_ = State::kCommand;
      } else {
        Data(byte, data);
      }
      return;
    case State::kCommand:
      Command(byte, data);
      return;
    case State::kOption:  // the option byte of a negotiation
      if (negotiations != nullptr) negotiations->push_back({verb_, byte});
      state_ = State::kData;
      return;
    case State::kSubnegotiation:
      if (byte == kTelnetIac) state_ = State::kSubnegotiationIac;
      return;
    case State::kSubnegotiationIac:
      // IAC SE ends the subnegotiation and IAC IAC is a byte inside it. Any
      // other command means the client never sent its SE: the subnegotiation
      // is over and this byte is the command.
      if (byte == kTelnetSe) {
        state_ = State::kData;
      } else if (byte == kTelnetIac) {
        state_ = State::kSubnegotiation;
      } else {
        Command(byte, data);
      }
      return;
  }
}

// The byte after an IAC.
void TelnetDecoder::Command(std::uint8_t byte, std::string& data) {
  if (byte == kTelnetIac) {
    state_ = State::kData;
    Data(byte, data);
  } else if (byte >= kTelnetWill && byte <= kTelnetDont) {
    verb_ = byte;
    state_ = State::kOption;
  } else if (byte == kTelnetSb) {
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

std::string TelnetEncode(std::string_view bytes) {
  std::string encoded;
  encoded.reserve(bytes.size());
  for (char byte : bytes) {
    encoded += byte;
    if (static_cast<std::uint8_t>(byte) == kTelnetIac) encoded += byte;
  }
  return encoded;
}

}  // namespace platform
