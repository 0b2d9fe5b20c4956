// SPDX-License-Identifier: MIT
// The telnet codec of the caller's socket: commands taken out of what the
// caller sends however the reads split them, Enter as one CR, FFh doubled.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The strings in reads go to one decoder in order, and data is the output of all of them joined,
// so where a stream is cut matters as much as its bytes.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::string data;
};

// A std::string rather than a literal, so that + can join it to the literals around it.
const std::string kIac = "\xFF";

TEST(TelnetDecoder, TakesTheDataOutOfEveryShapeOfStream) {
  // The s suffix keeps NUL bytes, which would otherwise end the string early. Literals are broken
  // after an escape where the next letter is a hex digit: "\xFF" "b" is two bytes, while "\xFFb"
  // would be one escape too large for a char.
  const Case cases[] = {
      {"plain data", {"hello"}, "hello"},
      {"IAC IAC is one FFh", {"a" + kIac + kIac + "b"}, "a\xFF" "b"},
      {"IAC IAC split", {"a" + kIac, kIac + "b"}, "a\xFF" "b"},
      {"negotiation skipped", {"a\xFF\xFB\x01" "b\xFF\xFD\x03" "c\xFF\xFC\x18\xFF\xFE\x1F" "d"},
       "abcd"},
      {"negotiation split after IAC", {"a" + kIac, "\xFB\x01" "b"}, "ab"},
      {"negotiation split before the option", {"a\xFF\xFD", "\x01" "b"}, "ab"},
      {"option byte FFh is no data", {"a\xFF\xFB", kIac + "b"}, "ab"},
      {"subnegotiation skipped whole", {"a\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0" "b"s}, "ab"},
      {"subnegotiation split everywhere",
       {"a" + kIac, "\xFA", "\x18", "\x00VT100"s, kIac, "\xF0", "b"}, "ab"},
      {"IAC IAC inside a subnegotiation", {"a\xFF\xFA\x18\xFF\xFF\x41\xFF\xF0" "b"}, "ab"},
      {"subnegotiation left without SE", {"a\xFF\xFA\x18xy\xFF\xFB\x01" "b"}, "ab"},
      {"other commands skipped", {"a\xFF\xF1" "b\xFF\xF9" "c\xFF\xF6" "d"}, "abcd"},
      {"CR NUL is one CR", {"x\r", "\0y"s}, "x\ry"},
      {"CR LF is one CR", {"x\r\ny"}, "x\ry"},
      {"CR LF split", {"x\r", "\ny"}, "x\ry"},
      {"CR, a command, then LF", {"x\r\xFF\xF1\ny"}, "x\ry"},
      {"CR CR LF", {"\r\r\n"}, "\r\r"},
      {"lone LF is data", {"x\ny"}, "x\ny"},
      {"NUL after data is data", {"x\0y"s}, "x\0y"s},
      {"FFh after CR", {"\r\xFF\xFF\n"}, "\r\xFF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no state left over, but its reads share the decoder, which must
    // remember an unfinished command or a CR between them. In "IAC IAC split" the first read
    // yields only "a", and the second completes the pair into one FFh.
    platform::TelnetDecoder decoder;
    std::string data;
    for (const std::string& read : c.reads) decoder.Feed(read, data);
    EXPECT_EQ(data, c.data);
  }
}

TEST(TelnetEncode, DoublesEveryFFhAndNothingElse) {
  EXPECT_EQ(platform::TelnetEncode(""), "");
  EXPECT_EQ(platform::TelnetEncode("plain\r\n\x1B[0m"), "plain\r\n\x1B[0m");
  EXPECT_EQ(platform::TelnetEncode("\xFF"), "\xFF\xFF");
  // Two FFh bytes become four, and FEh stays single.
  EXPECT_EQ(platform::TelnetEncode("a\xFF\xFF" "b\xFE"), "a\xFF\xFF\xFF\xFF" "b\xFE");
}

}  // namespace
