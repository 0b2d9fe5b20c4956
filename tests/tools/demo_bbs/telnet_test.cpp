// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bbs::TelnetDecoder;

// Takes ints so that values above 127 can be listed without a narrowing error; the cast keeps the
// low eight bits, so 255 becomes the byte FF. A 0 is appended like any other value.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int NOP = 241, GA = 249, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// `data` is what the decoder should hand on as typed input and `replies` what it should want sent
// back; `what` only labels a failure.
struct Case {
  const char* what;
  std::string input;
  std::string data;
  std::string replies;
};

// Inputs holding a NUL give their length, since building a string from a bare literal would stop
// at the NUL. In "CR CR LF" only the second CR takes the LF with it, so three bytes give two.
const Case kCases[] = {
    {"plain keys", "ab1", "ab1", ""},
    {"CR LF is CR", "a\r\nb", "a\rb", ""},
    {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb", ""},
    {"a lone CR stays", "a\rb", "a\rb", ""},
    {"CR CR LF", "\r\r\n", "\r\r", ""},
    {"a lone LF stays", "a\nb", "a\nb", ""},
    {"a NUL not after CR stays", std::string("a\0", 2), std::string("a\0", 2), ""},
    {"IAC IAC is one FF", "x" + Bytes({IAC, IAC}) + "y", "x\xFFy", ""},
    {"CR then IAC IAC", "\r" + Bytes({IAC, IAC}) + "\n", "\r\xFF\n", ""},
    {"two-byte commands vanish", "x" + Bytes({IAC, NOP, IAC, GA}) + "y", "xy", ""},
    {"acknowledgements need no answer", Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA}), "",
     ""},
    {"refusals need no answer", Bytes({IAC, DONT, ECHO, IAC, WONT, SGA, IAC, WONT, TTYPE}), "", ""},
    {"other DO is refused with WONT", "k" + Bytes({IAC, DO, TTYPE}) + "m", "km",
     Bytes({IAC, WONT, TTYPE})},
    {"other WILL is refused with DONT", Bytes({IAC, WILL, NAWS, IAC, WILL, ECHO}), "",
     Bytes({IAC, DONT, NAWS, IAC, DONT, ECHO})},
    {"a subnegotiation vanishes",
     "a" + Bytes({IAC, SB, TTYPE, 0}) + "xterm" + Bytes({IAC, SE}) + "b", "ab", ""},
    {"IAC IAC inside a subnegotiation is no end",
     Bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE}) + "k", "k", ""},
    {"CR LF inside a subnegotiation is not data",
     Bytes({IAC, SB, TTYPE}) + "\r\n" + Bytes({IAC, SE}) + "\n", "\n", ""},
    {"a subnegotiation without SE ends at the next command",
     Bytes({IAC, SB, TTYPE, 0}) + "vt" + Bytes({IAC, DO, TTYPE}) + "z", "z",
     Bytes({IAC, WONT, TTYPE})},
};

// Turns bytes into decimal numbers so that a mismatch in control bytes can be read. The loop
// variable is unsigned, so FF shows as 255 and not -1; "a\r" shows as "97 13 ".
std::string Show(const std::string& bytes) {
  std::string shown;
  for (unsigned char byte : bytes) shown += std::to_string(byte) + " ";
  return shown;
}

// Every case split into two reads at every position, and fed a byte at a
// time, gives the same data and answers as in one read.
TEST(TelnetDecoder, DecodesEveryCaseAtEverySplit) {
  for (const Case& c : kCases) {
    // The bound is inclusive, so an empty first read and an empty second read are tried too: "ab1"
    // is split at 0, 1, 2 and 3.
    for (std::size_t split = 0; split <= c.input.size(); ++split) {
      SCOPED_TRACE(std::string(c.what) + ", split at " + std::to_string(split));
      // Each split needs its own decoder, because one that stops after a CR or inside a command
      // must remember that for the next Feed. Both calls append to the same two strings.
      TelnetDecoder decoder;
      std::string data, replies;
      decoder.Feed(std::string_view(c.input).substr(0, split), data, replies);
      decoder.Feed(std::string_view(c.input).substr(split), data, replies);
      EXPECT_EQ(Show(data), Show(c.data));
      EXPECT_EQ(Show(replies), Show(c.replies));
    }
    SCOPED_TRACE(std::string(c.what) + ", a byte at a time");
    TelnetDecoder decoder;
    std::string data, replies;
    // The view's explicit length of 1 passes a NUL on as data and needs no terminator after
    // `byte`.
    for (char byte : c.input) decoder.Feed(std::string_view(&byte, 1), data, replies);
    EXPECT_EQ(Show(data), Show(c.data));
    EXPECT_EQ(Show(replies), Show(c.replies));
  }
}

TEST(TelnetGreeting, OffersEchoAndSuppressGoAheadAndAsksForSuppressGoAhead) {
  EXPECT_EQ(bbs::TelnetGreeting(), Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA}));
}

// Five bytes become eight: each of the three FFs is doubled, while "a" and FE pass as they are.
// Escape sequences and CR LF are not touched either.
TEST(BbsOutputEscaping, DoublesOnlyFF) {
  EXPECT_EQ(platform::TelnetEncode("a\xFF\xFE\xFF\xFF"), "a\xFF\xFF\xFE\xFF\xFF\xFF\xFF");
  EXPECT_EQ(platform::TelnetEncode("\x1B[0m\r\n"), "\x1B[0m\r\n");
}

}  // namespace
