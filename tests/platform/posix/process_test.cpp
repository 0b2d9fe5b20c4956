// SPDX-License-Identifier: MIT
// The end of the program: a plain line on standard error, and the sysop's
// terminal put back on every way out.
#include "platform/posix/posix_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/posix/posix_clock.h"
#include "platform/posix/signals.h"
#include "tests/platform/posix/terminal_pty.h"

namespace platform::posix {
namespace {

using posix_test::TerminalPty;

// A display and keyboard on a pseudo-terminal, started as the door starts
// them, with something on the screen and the cursor on the bottom row.
struct SysopTerminal {
  explicit SysopTerminal(const TerminalPty& pty)
      : display(pty.slave()), keyboard(clock, pty.slave()) {
    console.StartDisplay();
    keyboard.Start();
    console.SetCursor(25, 3);
    console.Print("ok");
    console.Present();
  }
  PollRegistry registry;
  PosixClock clock;
  PosixDisplay display;
  Console console{display};
  PosixKeyboard keyboard;
  PosixProcess process{registry, console, display, keyboard};
};

void ExpectRestored(const TerminalPty& pty, const std::string& shown, const std::string& cursor) {
  const termios modes = pty.Modes();
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_NE(shown.find("\x1b[0m" + cursor + "\x1b[J\r"), std::string::npos);  // below the picture
  EXPECT_NE(shown.find("\x1b[?1l"), std::string::npos);              // keypad mode off
}

TEST(PosixProcess, ReportLineThenExitWithStatus) {
  EXPECT_EXIT(
      {
        PollRegistry registry;
        PosixClock clock;
        PosixDisplay display(2);
        Console console(display);
        PosixKeyboard keyboard(clock, 0);
        PosixProcess process(registry, console, display, keyboard);
        process.ReportLine(" SYSOP: Fossil was not initialized correctly.");
        process.Exit(3);
      },
      testing::ExitedWithCode(3), "^ SYSOP: Fossil was not initialized correctly.\n$");
}

TEST(PosixProcess, ExitPutsTheTerminalBack) {
  TerminalPty pty;
  ASSERT_GE(pty.master(), 0);
  EXPECT_EXIT(
      {
        SysopTerminal terminal(pty);
        terminal.console.Print("!");  // the last change is shown before the end
        terminal.process.Exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string shown = pty.ReadUntil("\x1b>");
  EXPECT_NE(shown.find("ok!"), std::string::npos);
  ExpectRestored(pty, shown, "\x1b[25;6H");
}

TEST(PosixProcess, AFatalSignalPutsTheTerminalBack) {
  TerminalPty pty;
  ASSERT_GE(pty.master(), 0);
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        SetEmergencyRestore(RescueTerminalNow);
        SysopTerminal terminal(pty);
        raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  ExpectRestored(pty, pty.ReadUntil("\x1b>"), "\x1b[25;5H");
}

}  // namespace
}  // namespace platform::posix
