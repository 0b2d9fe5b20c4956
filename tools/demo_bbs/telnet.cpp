// SPDX-License-Identifier: MIT
// The BBS's side of negotiation.
#include "tools/demo_bbs/telnet.h"

namespace bbs {

namespace {

using platform::kTelnetDo;
using platform::kTelnetDont;
using platform::kTelnetIac;
using platform::kTelnetWill;
using platform::kTelnetWont;

std::string Triple(std::uint8_t verb, std::uint8_t option) {
  return {static_cast<char>(kTelnetIac), static_cast<char>(verb), static_cast<char>(option)};
}

// What a WILL, WONT, DO or DONT of an option calls for.
void Answer(const platform::TelnetNegotiation& negotiation, std::string& replies) {
  const std::uint8_t option = negotiation.option;
  // A DO for echo or suppress-go-ahead only agrees to the WILL sent in the greeting, so it needs
  // no reply; a DO of option 24 gets IAC WONT 24.
  if (negotiation.verb == kTelnetDo && option != kOptionEcho && option != kOptionSuppressGoAhead) {
    replies += Triple(kTelnetWont, option);
  } else if (negotiation.verb == kTelnetWill && option != kOptionSuppressGoAhead) {
    // Echo is refused here too: the greeting asks the caller only to suppress go-ahead, since the
    // BBS does the echoing.
    replies += Triple(kTelnetDont, option);
  }
}

}  // namespace

std::string TelnetGreeting() {
  return Triple(kTelnetWill, kOptionEcho) + Triple(kTelnetWill, kOptionSuppressGoAhead) +
         Triple(kTelnetDo, kOptionSuppressGoAhead);
}

void TelnetDecoder::Feed(std::string_view input, std::string& data, std::string& replies) {
  // Emptied first so that negotiations from an earlier call are not answered twice.
  negotiations_.clear();
  decoder_.Feed(input, data, negotiations_);
  // The session passes its output queue as `replies`, so these answers precede the echo of keys
  // from the same read.
  for (const platform::TelnetNegotiation& negotiation : negotiations_) Answer(negotiation, replies);
}

}  // namespace bbs
