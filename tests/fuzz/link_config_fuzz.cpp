// SPDX-License-Identifier: MIT
// Any bytes as NATLINK.CFG: either a configuration whose every value keeps
// its limits and reads back the same when written out again, or one error
// line that names the file.
#include <cstdint>
#include <cstdio>

#include "link/link_config.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Control codes and DEL fail; bytes from 0x80 up pass, and so does an empty text.
bool Printable(const Text& text) {
  for (const char c : text) {
    // Where char is signed, 0x82 would count as -126 and fall below 0x20 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

Text Written(const LinkConfig& c) {
  Text text = "ADDRESS " + FormatAddress(c.address) + "\nUPLINK " + FormatAddress(c.uplink) +
              "\nAREA " + c.area + "\nORIGIN " + c.origin + "\nTAG " + c.tag + "\nPACKETS " +
              c.packets + "\nJAM " + c.jam + "\n";
  // An empty password gets no line at all, so the second reading has to arrive at the empty value
  // by itself.
  if (!c.password.empty()) text += "PASSWORD " + c.password + "\n";
  char mode[8];
  // The mode is written in octal, so 416 comes out as 640; the buffer holds seven digits and the
  // closing zero.
  std::snprintf(mode, sizeof mode, "%o", c.fileMode);
  return text + "FILEMODE " + mode + "\n";
}

// A field added to LinkConfig must be added here and in Written, or its loss on the way round goes
// unnoticed.
bool Same(const LinkConfig& a, const LinkConfig& b) {
  return a.address == b.address && a.uplink == b.uplink && a.password == b.password &&
         a.area == b.area && a.origin == b.origin && a.tag == b.tag && a.packets == b.packets &&
         a.jam == b.jam && a.fileMode == b.fileMode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::FakeHost fake;
  fake.files.files["NATLINK.CFG"] = Text(fuzz::Bytes(data, size));
  const LinkConfigReading reading = ReadLinkConfig(fake.files, "");
  if (!reading.config) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    FUZZ_CHECK(reading.error.rfind("NATLINK.CFG", 0) == 0);
    FUZZ_CHECK(reading.error.find('\n') == Text::npos && reading.error.find('\r') == Text::npos);
    return 0;
  }
  const LinkConfig& c = *reading.config;
  FUZZ_CHECK(c.password.size() <= kPasswordLength && c.tag.size() <= kTagLength);
  // The origin and the password are left out here because both may be empty.
  FUZZ_CHECK(!c.tag.empty() && !c.area.empty() && !c.packets.empty() && !c.jam.empty());
  for (const Text* value : {&c.password, &c.area, &c.origin, &c.tag, &c.packets, &c.jam}) {
    FUZZ_CHECK(Printable(*value));
  }
  // This replaces the fuzzed bytes, so the second reading sees nothing but what Written made of
  // the first.
  fake.files.files["NATLINK.CFG"] = Written(c);
  const LinkConfigReading again = ReadLinkConfig(fake.files, "");
  FUZZ_CHECK(again.config && Same(*again.config, c));
  return 0;
}
