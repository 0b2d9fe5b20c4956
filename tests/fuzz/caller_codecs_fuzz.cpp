// SPDX-License-Identifier: MIT
// The caller's byte codecs on any input: the telnet decoder gives the same
// data however the reads split the stream and never more bytes than came,
// telnet-escaped data comes back whole, and CP437 sent as UTF-8 comes back
// as the same bytes. The first byte of the input picks the split point.
#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/telnet.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Decode(std::string_view stream, std::size_t split) {
  platform::TelnetDecoder decoder;
  std::string data;
  split = std::min(split, stream.size());
  decoder.Feed(stream.substr(0, split), data);
  decoder.Feed(stream.substr(split), data);
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::Bytes(data, size);
  const std::size_t split = fuzz::TakeByte(bytes);

  const std::string whole = Decode(bytes, bytes.size());
  FUZZ_CHECK(Decode(bytes, split) == whole);
  FUZZ_CHECK(whole.size() <= bytes.size());
  // Escaped data survives, as long as no CR stands before a NUL or LF (that
  // pair is Enter and comes back as the CR alone).
  const std::string text(bytes);
  if (text.find("\r\n") == std::string::npos &&
      text.find(std::string("\r\0", 2)) == std::string::npos) {
    FUZZ_CHECK(Decode(platform::TelnetEncode(text), split) == text);
  }

  // CP437 to a UTF-8 caller and back is the same bytes.
  Utf8ToCp437 decoder;
  std::string back;
  for (char byte : Cp437ToCallerUtf8(text)) decoder.Feed(static_cast<std::uint8_t>(byte), back);
  FUZZ_CHECK(back == text);
  // Whatever a caller sends decodes to no more bytes than it sent.
  Utf8ToCp437 typed;
  std::string cp437;
  for (char byte : text) typed.Feed(static_cast<std::uint8_t>(byte), cp437);
  FUZZ_CHECK(cp437.size() <= text.size());
  // A unit typed without --utf8: never longer than it came, and CP437 a UTF-8
  // terminal was sent comes back as the same bytes when typed back whole.
  FUZZ_CHECK(TypedUnitAsCp437(text).size() <= text.size());
  FUZZ_CHECK(TypedUnitAsCp437(Cp437ToCallerUtf8(text)) == text);
  return 0;
}
