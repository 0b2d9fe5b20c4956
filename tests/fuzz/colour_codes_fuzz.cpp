// SPDX-License-Identifier: MIT
// Any text through SendText: no colour code survives, every code became its
// sequence from left to right, the caller and the local screen got the same
// bytes, and the text grows by at most a sequence per two bytes.
#include <cstdint>
#include <string>

#include "door/door.h"
#include "door/terminal/ansi_sequences.h"
#include "door/terminal/colour_output.h"
#include "door/terminal/local_ansi.h"
#include "tests/door/terminal/door_rig.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kLongestSequence = 11;  // ESC[1;37;40m

// The text as the caller must receive it, found by one scan from the left.
Text Expected(std::string_view text) {
  Text expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      expected.push_back(text[i]);
    } else if (i + 1 < text.size()) {
      expected += ColourSequence(ColourOfCode(static_cast<unsigned char>(text[++i])), 0);
    }
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A remote caller on the BBS's connection, as the terminal tests make one.
  terminal_test::DoorRig rig;
  rig.Remote();
  fakes::FakeHost& fake = rig.fake;
  Door& door = rig.door;

  const std::string_view input = fuzz::Bytes(data, size);
  Text text(input);
  SendText(door, text);

  FUZZ_CHECK(text.find('`') == Text::npos);
  FUZZ_CHECK(text.size() <= size / 2 * kLongestSequence + size % 2);
  FUZZ_CHECK(text == Expected(input));
  FUZZ_CHECK(fake.line().received == text);
  FUZZ_CHECK(fake.console.Row() >= 1 && fake.console.Row() <= kTextAreaRows);
  return 0;
}
