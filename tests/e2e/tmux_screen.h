// SPDX-License-Identifier: MIT
// The sysop's terminal: a program run in a detached tmux session of its own
// (own server socket, 80x25 unless asked otherwise, no status bar), read back cell by cell with its
// colours, and sent keys as if typed at the BBS machine.
#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/screen_grid.h"

namespace e2e {

// A `capture-pane -p -e` of an 80x25 pane turned into cells. Colour state
// carries from one captured line to the next, so the capture is read in order.
// Bold on one of the eight base colours counts as its bright colour, as a PC
// screen shows it.
ScreenGrid ParseCapture(std::string_view capture, int rows = 25, int columns = 80);

class TmuxScreen {
 public:
  // Starts `command` in `directory`. After the program ends, the pane's shell
  // records its exit status, then idles until the session is killed.
  TmuxScreen(const std::string& directory, const std::vector<std::string>& command, int rows = 25,
             int columns = 80);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Types `text` literally, byte for byte.
  void Type(std::string_view text);
  // Presses one named key ("Enter", "C-t", "Up", "F1").
  void Press(std::string_view key);
  // Resizes the terminal, as a sysop resizes the window (SIGWINCH).
  void Resize(int rows, int columns);

  ScreenGrid Capture();
  // Captures every 50 ms until `ready` holds or `seconds` pass; `last` gets
  // the last capture either way. True when `ready` held.
  bool WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds,
               ScreenGrid* last = nullptr);
  // Waits for `text` anywhere on the screen.
  bool WaitForText(const std::string& text, double seconds, ScreenGrid* last = nullptr);
  // Captures until `checks` pass or `seconds` pass, then runs them on the last
  // capture so that what never came is reported; `last` gets that capture.
  void ExpectSoon(const ScreenChecks& checks, double seconds, ScreenGrid* last = nullptr);

  // Waits for the program to end and gives its exit status.
  ExitStatus WaitForExit(double seconds);
  // The words of `stty -a` for the pane's terminal ("icanon", "-echo", ...).
  std::set<std::string> TerminalModes();
  // The process id of the program started in the pane (0 once it ended).
  pid_t ProgramPid();
  // A tmux format expanded for the pane ("#{cursor_flag}", ...).
  std::string Format(std::string_view format);
  // Waits for `format` to expand to `expected`. tmux reads the program's last
  // bytes in its own time, after the program may have ended: a mode the
  // program set on its way out is waited for, not read once.
  bool WaitForFormat(std::string_view format, std::string_view expected, double seconds);

 private:
  std::vector<std::string> TmuxArguments(std::vector<std::string> arguments) const;
  std::string Tmux(std::vector<std::string> arguments);

  std::string runDirectory_;  // socket, configuration, exit status
  std::string socket_;
  int rows_;
  int columns_;
};

}  // namespace e2e
