// SPDX-License-Identifier: MIT
#include "door/terminal/colour_output.h"

#include <gtest/gtest.h>

#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;
using terminal_test::Visible;

// Checks how back-quote colour codes in a text become escape sequences. ColourOfCode maps the
// character after the back-quote to a colour number, SendText writes the resulting bytes back into
// the caller's variable, and the bytes go to the remote line before the local screen. A lost
// carrier at either point ends the run with the local screen still blank. kGrey is what an
// unlisted code character produces, since it maps to colour 7.
const std::string kGrey = "\x1b[0;37;40m";

TEST(SendText, ColourCodeCharacters) {
  struct Case {
    char code;
    int colour;
  };
  // The characters '/' and ':' sit directly before '0' and after '9' in ASCII, so they catch a
  // digit range that is one too wide.
  const Case cases[] = {{'1', 1},  {'5', 5},  {'9', 9},  {'0', 10}, {'!', 11},
                        {'@', 12}, {'#', 13}, {'$', 14}, {'%', 15}, {'A', 7},
                        {'`', 7},  {'\r', 7}, {'/', 7},  {':', 7},  {' ', 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ColourOfCode(static_cast<unsigned char>(c.code)), c.colour);
  }
}

TEST(SendText, SendsCodesReplacedAndLeavesTheSentBytesInTheVariable) {
  struct Case {
    std::string text;
    std::string sent;
  };
  // A back-quote consumes the next character whatever it is. In "Hi`\r\n" the CR is taken as the
  // code, leaving grey and a lone LF; in "``x" the second back-quote is the code. A back-quote at
  // the very end has no code and is dropped.
  const Case cases[] = {
      {"plain text\r\n", "plain text\r\n"},
      {"", ""},
      {"`", ""},
      {"abc`", "abc"},
      {"``x", kGrey + "x"},
      {"`A", kGrey},
      {"`7", kGrey},
      {"Hi`\r\n", "Hi" + kGrey + "\n"},
      {"`1`2", "\x1b[0;34;40m\x1b[0;32;40m"},
      {"`0", "\x1b[1;32;40m"},
      {"`%     `%SYSOP", "\x1b[1;37;40m     \x1b[1;37;40mSYSOP"},
      {"a`8b`$c`", "a\x1b[1;30;40mb\x1b[1;33;40mc"},
      {"\xb3\xde\x01", "\xb3\xde\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.text));
    DoorRig rig;
    rig.Remote();
    Text text = c.text;
    SendText(rig.door, text);
    EXPECT_EQ(rig.Received(), c.sent);
    EXPECT_EQ(text, c.sent);
  }
}

TEST(SendText, LocalScreenFollowsTheSameBytes) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    DoorRig rig;
    if (remote) rig.Remote();
    // Codes take no screen cell: H and i fill columns 1 and 2 in colour 9, and the exclamation
    // mark lands in column 3 in colour 4.
    Text text = "`9Hi`4!\r\nx";
    SendText(rig.door, text);
    EXPECT_EQ(rig.Console().RowText(1).substr(0, 4), "Hi! ");
    EXPECT_EQ(rig.Cell(1, 1).foreground, 9);
    EXPECT_EQ(rig.Cell(1, 3).foreground, 4);
    EXPECT_EQ(rig.Console().RowText(2)[0], 'x');
    // SendText has rewritten text by now, so this compares with the bytes sent, not with the
    // back-quote form.
    EXPECT_EQ(rig.Received(), remote ? text : "");
  }
}

TEST(SendText, LostCarrierEndsTheRunBeforeAnythingIsSentOrShown) {
  // With a colour code, and without one (which Send passes on uncopied).
  for (const char* text : {"`1hello", "hello"}) {
    SCOPED_TRACE(text);
    DoorRig rig;
    rig.Remote();
    rig.HangUp();
    EXPECT_THROW(Send(rig.door, text), fakes::ProgramEnded);
    EXPECT_EQ(rig.Received(), "");
    EXPECT_EQ(rig.Console().RowText(1), std::string(80, ' '));
  }
}

TEST(SendText, HangUpWhileSendingEndsTheRunBeforeTheLocalScreen) {
  DoorRig rig;
  rig.Remote();
  rig.fake.line().sendLimit = 3;
  EXPECT_THROW(Send(rig.door, "abcdef"), fakes::ProgramEnded);
  EXPECT_EQ(rig.Received(), "abc");
  // Even the three bytes that got out are not shown locally.
  EXPECT_EQ(rig.Console().RowText(1), std::string(80, ' '));
}

}  // namespace
