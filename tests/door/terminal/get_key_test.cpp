// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "door/terminal/input.h"
#include "tests/door/terminal/door_rig.h"

namespace {

using terminal_test::DoorRig;
using terminal_test::Visible;

// Drives GetKey with scripted input: fake.Key queues sysop keys and fake.Caller queues caller
// bytes, each at a number of seconds from the start, and GetKey waits on the fake clock until they
// are due. With chatState at 1, a sysop Ctrl-T opens a chat inside GetKey; at 2 the chat is
// already running. The chat handles its keys within that one call, which returns "?" when the
// sysop presses Ctrl-T again. The constants are the echo pieces; kBlock steps back onto the block
// it draws, so the next character overwrites it.
const std::string kBlock = "\xde\b";
// The leading space wipes the old block before the line break, and a new block is drawn on the
// next line.
const std::string kWrap = std::string(" \r\n") + "\xde\b";
const std::string kSysopColour = "\x1b[1;31;40m";
const std::string kCallerColour = "\x1b[1;32;40m";

// The search resumes one byte after each match, so overlapping matches are counted too.
std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST(GetKey, ReturnsTheFirstKeyFromEitherSideEchoedWhenPrintable) {
  struct Case {
    const char* name;
    std::string local;   // a local key, if any
    std::string caller;  // caller bytes, if any
    std::string key;
    std::string echo;
  };
  // A back-quote ends the wait but comes back as an empty key. An extended key is two bytes, a NUL
  // and a second byte, so its string needs an explicit length. When both sides have input due at
  // the same moment, the caller's is returned.
  const Case cases[] = {
      {"sysop key", "a", "", "a", "a"},
      {"caller key", "", "b", "b", "b"},
      {"tilde", "~", "", "~", "~"},
      {"back-quote", "`", "", "", ""},
      {"extended key", std::string("\0H", 2), "", std::string("\0H", 2), ""},
      {"caller Ctrl-T", "", "\x14", "\x14", ""},
      {"sysop Ctrl-T without chat", "\x14", "", "\x14", ""},
      {"DEL", "", "\x7f", "\x7f", ""},
      {"TAB outside a chat", "\t", "", "\t", ""},
      {"Enter", "\r", "", "\r", ""},
      {"caller wins the same pass", "a", "b", "b", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRig rig;
    rig.Remote();
    if (!c.local.empty()) rig.fake.Key(c.local, 1);
    if (!c.caller.empty()) rig.fake.Caller(c.caller, 1);
    EXPECT_EQ(GetKey(rig.door), c.key);
    EXPECT_EQ(rig.Received(), c.echo);
    // One column more than the echo is compared, so a stray extra character would fail the test.
    EXPECT_EQ(rig.Console().RowText(1).substr(0, c.echo.size() + 1), c.echo + " ");
  }
}

TEST(GetKey, CallerCtrlTStartsNoChat) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.chatState = 1;
  rig.fake.Caller("\x14", 1);
  EXPECT_EQ(GetKey(rig.door), "\x14");
  EXPECT_EQ(rig.door.state.chatState, 1);
}

TEST(GetKey, SysopChatStartsAndEndsWithCtrlTInEachSidesColour) {
  DoorRig rig;
  rig.Remote();
  rig.door.state.chatState = 1;
  rig.fake.Key("\x14", 1);
  rig.fake.Key("h", 2);
  rig.fake.Caller("i", 3);
  rig.fake.Key("\x14", 4);
  // One call covers all four events; only the second Ctrl-T lets it return.
  EXPECT_EQ(GetKey(rig.door), "?");
  EXPECT_EQ(rig.door.state.chatState, 1);
  // The sysop's colour stands twice before the h, and the caller's colour precedes the i. Nothing
  // follows the last block, so ending the chat sends no bytes of its own.
  EXPECT_EQ(rig.Received(), "\r\n\r\n\x1b[1;37;40m     \x1b[1;37;40mSYSOP is here!!\r\n\r\n" +
                                kSysopColour + kSysopColour + "h" + kBlock + kCallerColour + "i" +
                                kBlock);
  // Locally: the banner on row 3, the chat on row 5.
  EXPECT_EQ(rig.Console().RowText(3).substr(0, 20), "     SYSOP is here!!");
  EXPECT_EQ(rig.Cell(3, 6).foreground, 15);
  // The i replaced the block drawn after the h; the block after the i stays on screen when the
  // chat ends.
  EXPECT_EQ(rig.Console().RowText(5).substr(0, 4), "hi\xde ");
  EXPECT_EQ(rig.Cell(5, 1).foreground, 12);
  EXPECT_EQ(rig.Cell(5, 2).foreground, 10);
}

// A chat already running, ended by the sysop's Ctrl-T after the keys.
struct ChatRig : DoorRig {
  // Setting the state directly skips the opening banner, so Received() holds only what the chat
  // itself echoes.
  ChatRig(int row, int column) {
    Remote();
    door.state.chatState = 2;
    fake.console.SetCursor(row, column);
  }
  // The time must be later than that of the keys under test, since the chat is over once this
  // Ctrl-T is read.
  std::string End(double after) {
    fake.Key("\x14", after);
    return GetKey(door);
  }
};

TEST(GetKey, ChatLineWraps) {
  struct Case {
    int column;  // where the key is echoed
    std::string key;
    bool wraps;
  };
  // A space wraps once the cursor reaches column 60: echoed at 59 it does, at 58 it does not.
  // Other characters wrap at column 78, so x wraps from 77 but not from 76. Enter wraps from both
  // columns tried, and a control byte wraps when the cursor already stands at 78.
  const Case cases[] = {{59, " ", true},  {58, " ", false}, {59, "x", false}, {77, "x", true},
                        {76, "x", false}, {10, "\r", true}, {70, "\r", true}, {78, "\x01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << Visible(c.key));
    ChatRig rig(5, c.column);
    rig.fake.Key(c.key, 1);
    EXPECT_EQ(rig.End(2), "?");
    EXPECT_EQ(Count(rig.Received(), kWrap), c.wraps ? 1u : 0u);
    if (c.wraps) {
      EXPECT_EQ(rig.Console().Row(), 6);
      EXPECT_EQ(rig.Console().Column(), 1);
    }
  }
}

TEST(GetKey, CallerEnterAsCrLfWrapsTheChatOnce) {
  ChatRig rig(5, 10);
  rig.fake.Caller("\r\n", 1);
  EXPECT_EQ(rig.End(2), "?");
  // CR and LF arrive together and must count as one Enter; a second break would leave the cursor
  // on row 7.
  EXPECT_EQ(Count(rig.Received(), kWrap), 1u);
  EXPECT_EQ(rig.Console().Row(), 6);
}

TEST(GetKey, BackspaceAndDelEraseInAChat) {
  struct Case {
    const char* name;
    std::string local;
    std::string caller;
  };
  const Case cases[] = {
      {"caller BS", "", "\b"}, {"caller DEL", "", "\x7f"}, {"sysop BS", "\b", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatRig rig(5, 10);
    if (!c.local.empty()) rig.fake.Key(c.local, 1);
    if (!c.caller.empty()) rig.fake.Caller(c.caller, 1);
    EXPECT_EQ(rig.End(2), "?");
    // From column 10 the space wipes the block and moves to 11, two backspaces go to 9, and the
    // new block covers the erased character. Its own backspace leaves the cursor at 9.
    EXPECT_EQ(Count(rig.Received(), std::string(" \b\b") + kBlock), 1u);
    EXPECT_EQ(rig.Received().find('\x7f'), std::string::npos);
    EXPECT_EQ(rig.Console().Column(), 9);
  }
}

TEST(GetKey, TabIsEchoedInAChat) {
  ChatRig rig(5, 10);
  rig.fake.Caller("\t", 1);
  EXPECT_EQ(rig.End(2), "?");
  // Outside a chat the same key is returned without any echo.
  EXPECT_EQ(rig.Received(), kCallerColour + "\t" + kBlock);
}

TEST(GetKey, LostCarrierEndsTheWait) {
  DoorRig rig;
  rig.Remote();
  rig.HangUp(10);
  rig.fake.Key("a", 20);
  EXPECT_THROW(GetKey(rig.door), fakes::ProgramEnded);
  // The clock starts at 1000, so the wait ended at the hang-up, ten seconds in, and never reached
  // the key due at twenty.
  EXPECT_EQ(rig.fake.clock.now, 1010);
  EXPECT_EQ(rig.Received(), "");
}

}  // namespace
