// SPDX-License-Identifier: MIT
// A caller whose terminal speaks UTF-8: CP437 goes out as UTF-8, typed
// characters come back as CP437 bytes, one character of several bytes one
// input unit, and the local screen keeps its CP437.
#include <gtest/gtest.h>

#include <string>

#include "door/terminal/colour_output.h"
#include "door/terminal/input.h"
#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;

struct Utf8Rig : DoorRig {
  Utf8Rig() {
    door.port.SpeakUtf8();
    Remote();
  }
};

TEST(Utf8Caller, SentTextGoesOutAsUtf8AndTheLocalScreenKeepsCp437) {
  Utf8Rig rig;
  Text text = "\xDB\xB0 caf\x82";
  SendText(rig.door, text);
  EXPECT_EQ(rig.Received(), "\xE2\x96\x88\xE2\x96\x91 caf\xC3\xA9");
  EXPECT_EQ(rig.Cell(1, 1).character, 0xDB);
  EXPECT_EQ(rig.Cell(1, 7).character, 0x82);
}

TEST(Utf8Caller, TypedCharactersComeBackAsCp437Units) {
  Utf8Rig rig;
  // é split across two arrivals, then ü, an unmappable euro sign, Enter.
  rig.fake.Caller("\xC3", 1);
  rig.fake.Caller("\xA9", 2);
  rig.fake.Caller("\xC3\xBC", 3);
  rig.fake.Caller("\xE2\x82\xAC", 4);
  rig.fake.Caller("\r", 5);
  EXPECT_EQ(InputLine(rig.door, 73), "\x82\x81");
  // The echo went back as UTF-8.
  EXPECT_NE(rig.Received().find("\xC3\xA9"), std::string::npos);
  EXPECT_NE(rig.Received().find("\xC3\xBC"), std::string::npos);
  EXPECT_EQ(rig.Received().find("\x82"), std::string::npos);
}

TEST(Utf8Caller, AKeyOfSeveralBytesIsOneKey) {
  Utf8Rig rig;
  rig.fake.Caller("\xC3\xA9", 1);
  EXPECT_EQ(GetKey(rig.door), "\x82");
}

}  // namespace
