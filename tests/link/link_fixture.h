// SPDX-License-Identifier: MIT
// The JAM base that crashmail wrote for the reader's tests (see
// make_jam_fixture.sh), loaded into fake files, and a door directory with a
// NATLINK.CFG for system 21:1/100.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "link/link_run.h"
#include "tests/fakes/fake_link_host.h"

namespace linktest {

// Sets up a whole link in memory and runs the program's commands on it. LinkFixture fills the fake
// host's file map, and Run passes a command line to RunNatterlink on that host; a test then looks
// at the files, the output and the recorded calls. Everything stays between runs of one fixture,
// so a second Run starts from what the first one left.
inline constexpr const char* kBase = "msg/natterboard";

inline std::string FixtureFile(const std::string& name) {
  // A file that cannot be opened gives an empty string and no error.
  std::ifstream in(std::string(NATTER_LINK_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The JAM path must stay equal to kBase, under which the constructor stores the base.
inline std::string ConfigText() {
  return "ADDRESS 21:1/100\r\nUPLINK 21:1/1\r\nPASSWORD SECRET\r\nAREA NATTERBOARD\r\n"
         "ORIGIN The Night Owl BBS\r\nTAG NightOwl\r\nPACKETS pkt\r\nJAM msg/natterboard\r\n";
}

struct LinkFixture {
  fakes::FakeLinkHost fake;

  LinkFixture() {
    for (const char* extension : {".jhr", ".jdt", ".jdx"}) {
      fake.files.files[std::string(kBase) + extension] =
          FixtureFile(std::string("natterboard") + extension);
    }
    fake.files.files["door/NATLINK.CFG"] = ConfigText();
  }
  // Asking for a name that is not there creates an empty file, so a test that a file is absent
  // must use count() on the map instead.
  std::string& File(const std::string& name) { return fake.files.files[name]; }
  std::string& Headers() { return File(std::string(kBase) + ".jhr"); }
  std::string& Index() { return File(std::string(kBase) + ".jdx"); }
  std::string& Texts() { return File(std::string(kBase) + ".jdt"); }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", "door"});
    return RunNatterlink(fake.host, arguments);
  }
};

// A 32-bit little-endian value put at `at`.
inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The string is not made longer: four bytes must already be there from `at` on. The value 100 is
  // stored as 64 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}
inline std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    // Without the cast to unsigned char, a byte of 0x80 or more could be extended with ones and
    // spoil the higher bytes.
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace linktest
