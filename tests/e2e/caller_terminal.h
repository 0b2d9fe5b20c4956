// SPDX-License-Identifier: MIT
// The remote caller: the master side of a pseudo-terminal with a real
// terminal emulator (libvterm) behind it, as a BBS caller's terminal program
// would be. The door runs on the slave side, either started here with the
// slave as its standard input, output and controlling terminal (the BBS's
// connection on standard I/O), or opening the slave itself as a COM device.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/screen_grid.h"
#include "tests/e2e/terminal_emulator.h"
#include "tools/pty/pty_program.h"

namespace e2e {

// What the started program gets as standard input and output: both on the
// terminal, both closed, or /dev/null as input and the terminal as output.
enum class Streams { Terminal, Closed, NullInput };

class CallerTerminal {
 public:
  CallerTerminal(int rows = 25, int columns = 80);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // Starts `command` in `directory` on the slave side; standard error goes to
  // a pipe read here.
  void Start(const std::string& directory, const std::vector<std::string>& command,
             Streams streams = Streams::Terminal);
  // The started program's process id.
  pid_t pid() const { return child_; }
  // The slave's device path, for a COM link in a node directory.
  std::string SlavePath() const;

  // The caller types `bytes`.
  void Send(std::string_view bytes);
  // The caller's end of the line, for a test that sends from a thread of its
  // own (a flood) while this side reads.
  int CallerFd() const { return pty_.master(); }
  // Takes in what has arrived, waiting up to `milliseconds` for the first.
  void Pump(int milliseconds);

  // Pumps until `ready` holds for the caller's screen or `seconds` pass.
  bool WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds);
  bool WaitForText(const std::string& text, double seconds);
  // Pumps until the raw bytes received contain `bytes`.
  bool WaitForBytes(std::string_view bytes, double seconds);

  // The emulator's screen; colours are its palette indexes as PC colours,
  // bold shown bright.
  ScreenGrid Screen() const;
  // Every byte the door sent, as sent (CP437 and ANSI).
  const std::string& Received() const { return received_; }
  // What the program wrote to standard error so far.
  const std::string& Errors() const { return errors_; }

  // The caller hangs up: the master side is closed.
  void HangUp();
  // True once the line is hung up on the door's side: the slave polls
  // POLLHUP. A process that shares the master (a child forked after it was
  // opened) delays that until it too has closed it.
  bool LineHungUp() const;
  // Waits for the started program to end, taking in its output meanwhile.
  ExitStatus WaitForExit(double seconds);
  // True when the slave's terminal modes are those it had before the start.
  bool ModesAsAtStart() const;

 private:
  void Feed(std::string_view bytes);
  void DrainErrors();

  pty::PtyPair pty_;  // the slave stays open here, for its modes and its name
  int errorsFd_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  TerminalEmulator emulator_;
  std::string received_;
  std::string errors_;
  termios startModes_{};
};

}  // namespace e2e
