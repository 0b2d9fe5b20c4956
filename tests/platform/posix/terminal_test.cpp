// SPDX-License-Identifier: MIT
// The sysop's terminal on a pseudo-terminal: what the display writes and how
// typed bytes become DOS keys.
#include "platform/posix/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/cp437.h"
#include "platform/posix/poll_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_waiter.h"
#include "platform/posix/signals.h"
#include "tests/platform/posix/terminal_pty.h"

namespace platform::posix {
namespace {

using posix_test::TerminalPty;

TEST(PosixDisplay, ShowsNothingWhenNotATerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  {
    PosixDisplay display(ends[1]);
    Console console(display);
    console.StartDisplay();
    console.Print("hello");
    console.Present();
    EXPECT_FALSE(console.Shown());
  }
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), -1);  // nothing was ever written
  close(ends[0]);
  close(ends[1]);
}

TEST(PosixDisplay, DrawsTheGridThenOnlyChangesThenLeavesItTidy) {
  TerminalPty pty;
  ASSERT_GE(pty.master(), 0);
  PosixDisplay display(pty.slave());
  Console console(display);
  console.StartDisplay();
  const std::string first = pty.ReadUntil("\x1b[1;1H");
  EXPECT_TRUE(first.starts_with("\x1b[0m\x1b[H\x1b[2J"));

  console.SetColour(14, 4);
  console.Print("\xDE");  // ▐
  console.Present();
  // The terminal's cursor was home already and is left just after the glyph.
  EXPECT_EQ(pty.ReadUntil("\xE2\x96\x90"), "\x1b[93;41m\xE2\x96\x90");

  // A resized terminal signals its programs; the picture is then drawn anew.
  InstallSignalHandlers();
  pty.Resize(30, 100);
  kill(getpid(), SIGWINCH);
  console.Present();
  EXPECT_TRUE(pty.ReadUntil("\x1b[1;2H").starts_with("\x1b[0m\x1b[H\x1b[2J"));

  display.Finish();
  EXPECT_EQ(pty.ReadUntil("\x1b[1;2H\x1b[J"), "\x1b[0m\x1b[1;2H\x1b[J");
  console.Print("x");
  console.Present();  // finished: nothing more is sent
  ASSERT_EQ(write(pty.slave(), "END", 3), 3);
  EXPECT_EQ(pty.ReadUntil("END"), "END");
}

class PosixKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master(), 0);
    keyboard.Start();
    pty.ReadUntil("\x1b=");  // libtermkey's keypad mode
  }
  // Keys until `count` came, sleeping on the terminal between looks.
  std::vector<std::string> Keys(std::size_t count) {
    std::vector<std::string> keys;
    const double deadline = clock.Monotonic() + 5;
    while (keys.size() < count && clock.Monotonic() < deadline) {
      std::string key = keyboard.ReadKey();
      if (key.empty()) {
        waiter.WaitForInput(1);
      } else {
        keys.push_back(std::move(key));
      }
    }
    return keys;
  }

  TerminalPty pty;
  PosixClock clock;
  PosixKeyboard keyboard{clock, pty.slave()};
  PollRegistry registry;
  PosixWaiter waiter{registry, keyboard};
};

TEST_F(PosixKeyboardTest, TypedBytesBecomeDosKeys) {
  using KeyList = std::vector<std::string>;
  struct Case {
    std::string typed;
    KeyList keys;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"a", {"a"}},
      {" ", {" "}},
      {"\r", {"\r"}},
      {"\t", {"\t"}},
      {"\x7f", {"\b"}},
      {"\x08", {"\b"}},
      {"\x14", {"\x14"}},  // Ctrl-T
      {"\x01", {"\x01"}},
      {"\x1a", {"\x1a"}},  // Ctrl-Z is a key, not a suspend
      {"\x13\x11", {"\x13", "\x11"}},  // Ctrl-S and Ctrl-Q are keys, not flow control
      {"\xC3\xA9", {"\x82"}},  // é
      {"\xE2\x96\x91", {"\xB0"}},  // ░
      {"\xE4\xB8\xAD" "a", {"a"}},  // no CP437 byte shows 中
      {"\x1b[A", {nul + "H"}},
      {"\x1b[B", {nul + "P"}},
      {"\x1b[D", {nul + "K"}},
      {"\x1b[C", {nul + "M"}},
      {"\x1bOA", {nul + "H"}},
      {"\x1b[H", {nul + "G"}},
      {"\x1b[F", {nul + "O"}},
      {"\x1b[5~", {nul + "I"}},
      {"\x1b[6~", {nul + "Q"}},
      {"\x1b[2~", {nul + "R"}},
      {"\x1b[3~", {nul + "S"}},
      {"\x1bOP", {nul + ";"}},
      {"\x1b[21~", {nul + "D"}},
      {"\x1bx", {"\x1b", "x"}},  // Esc typed quickly before a key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    ASSERT_TRUE(pty.Type(c.typed + "z"));  // z marks the end of the case
    KeyList expected = c.keys;
    expected.push_back("z");
    EXPECT_EQ(Keys(expected.size()), expected);
  }
}

TEST_F(PosixKeyboardTest, EveryGlyphTypedAsUtf8GivesItsByte) {
  std::string typed;
  std::vector<std::string> expected;
  for (int byte = 1; byte < 256; ++byte) {
    AppendUtf8(typed, Cp437Glyph(static_cast<std::uint8_t>(byte)));
    expected.emplace_back(1, static_cast<char>(byte));
  }
  ASSERT_TRUE(pty.Type(typed));
  EXPECT_EQ(Keys(expected.size()), expected);
}

TEST_F(PosixKeyboardTest, LoneEscIsAKeyAfterTheShortWait) {
  ASSERT_TRUE(pty.Type("\x1b"));
  const double start = clock.Monotonic();
  // The waiter is asked for far longer than libtermkey's wait: it must wake
  // for the Esc.
  std::string key;
  while (key.empty() && clock.Monotonic() - start < 10) {
    waiter.WaitForInput(5);
    key = keyboard.ReadKey();
  }
  EXPECT_EQ(key, "\x1b");
  EXPECT_LT(clock.Monotonic() - start, 2.5);
}

TEST_F(PosixKeyboardTest, RawModeKeepsCtrlCAsSigintAndStopRestores) {
  const termios raw = pty.Modes();
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_EQ(raw.c_cc[VINTR], 3);

  keyboard.Stop();
  const termios restored = pty.Modes();
  EXPECT_TRUE(restored.c_lflag & ICANON);
  EXPECT_TRUE(restored.c_lflag & ECHO);
  EXPECT_EQ(keyboard.Descriptor(), -1);
}

TEST_F(PosixKeyboardTest, AGoneTerminalIsNoLongerWatched) {
  ASSERT_TRUE(pty.Type("q"));
  EXPECT_EQ(Keys(1), std::vector<std::string>{"q"});
  pty.CloseMaster();
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_EQ(keyboard.Descriptor(), -1);  // a hung-up terminal would wake every poll
}

// A pane closed under a shell that ignores HUP sends no SIGHUP: the terminal
// hung up is the stop by itself, seen by the waiter's first wake.
TEST_F(PosixKeyboardTest, AGoneTerminalAsksForAStopWithoutASignal) {
  EXPECT_TRUE(keyboard.Live());
  EXPECT_FALSE(waiter.StopRequested());
  pty.CloseMaster();
  const double start = clock.Monotonic();
  waiter.WaitForInput(10);
  EXPECT_LT(clock.Monotonic() - start, 5);
  EXPECT_TRUE(waiter.StopRequested());
  EXPECT_FALSE(keyboard.Live());
}

// The waiter keeps what it watches from wait to wait: a keyboard stopped and
// started again between two waits is watched by the second, whose key ends
// it rather than the ten seconds.
TEST_F(PosixKeyboardTest, AKeyboardStartedBetweenWaitsIsWatched) {
  keyboard.Stop();
  pty.ReadUntil("\x1b>");  // keypad mode off
  waiter.WaitForInput(0.05);
  keyboard.Start();
  pty.ReadUntil("\x1b=");
  ASSERT_TRUE(pty.Type("k"));
  const double start = clock.Monotonic();
  waiter.WaitForInput(10);
  EXPECT_LT(clock.Monotonic() - start, 5);
  EXPECT_EQ(keyboard.ReadKey(), "k");
}

TEST(PosixKeyboard, SilentWhenNotATerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  PosixClock clock;
  {
    PosixKeyboard keyboard(clock, ends[0]);
    keyboard.Start();
    ASSERT_EQ(write(ends[1], "a", 1), 1);
    EXPECT_EQ(keyboard.ReadKey(), "");
    EXPECT_EQ(keyboard.Descriptor(), -1);
    EXPECT_FALSE(keyboard.Live());
  }
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace platform::posix
