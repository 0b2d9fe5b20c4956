// SPDX-License-Identifier: MIT
// A visit to the Windows door under Wine, as a Windows BBS runs it: the test
// BBS (natter_test_bbs.exe) started under Wine on a pseudo-terminal, which is
// the sysop's console of the BBS and of the door it starts, and the caller on
// a loopback socket to the BBS with a real terminal emulator (libvterm)
// behind it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/screen_grid.h"
#include "tests/e2e/terminal_emulator.h"
#include "tools/pty/pty_program.h"

namespace e2e {

// The built Windows programs and Wine's prefix, given by the build.
std::string WindowsDoorProgram();

// The Wine command that runs the Windows command line `program` (a program
// and its arguments) through the test BBS, which writes the program's exit
// status to `statusFile` once it has ended: the test BBS itself with
// --status when it is the program, or else its --run.
std::vector<std::string> UnderTestBbs(const std::vector<std::string>& program,
                                      const std::string& statusFile);
// The exit status that the test BBS wrote to `statusFile`: the program's
// status as Windows reports it. Wine's own process for a program may still
// die after the program ended (Wine's server kills a process that lingers a
// second after its last thread is gone, and a loaded machine makes it
// linger), so `unixStatus`, the status of the Wine process the test
// started, counts only when the test BBS wrote none.
ExitStatus ProgramStatus(const std::string& statusFile, const ExitStatus& unixStatus);

class WineVisit {
 public:
  WineVisit();
  ~WineVisit();
  WineVisit(const WineVisit&) = delete;
  WineVisit& operator=(const WineVisit&) = delete;

  // Starts the BBS in `directory` for node `node` ("N1"), which writes the
  // drop file `dropFile` (relative to `directory`, backslashes as Windows
  // names it), and connects the caller once it listens. False when the BBS
  // did not listen within `seconds`.
  bool Call(const std::string& directory, const std::string& dropFile, const std::string& node,
            double seconds);
  // The caller on COM port `port` of Wine's prefix: a pseudo-terminal made
  // here, which the prefix's DOS device comN names while this visit lasts,
  // with the caller's terminal emulator on its other side. Then starts the
  // Windows command line `program` under Wine in `directory`, as a BBS
  // starts a door on a serial line; the program opens the port itself or is
  // handed it.
  void CallOnCom(int port, const std::string& directory, const std::vector<std::string>& program);
  // COM port `port` of Wine's prefix leads to `target` while this visit
  // lasts: a path where no device is, or /dev/null, never a real device.
  void MapComPort(int port, const std::string& target);
  // Starts the door alone in `directory` for node `node`, as a sysop runs it
  // at the console for a local visit.
  void StartDoor(const std::string& directory, const std::string& node);
  // Starts NATTERSETUP.EXE in `directory` at the console.
  void StartSetup(const std::string& directory);
  // Starts NATTERWALL.EXE with `arguments` in `directory` at the console.
  void StartWallTool(const std::string& directory, const std::vector<std::string>& arguments);

  // The caller types `bytes`.
  void Send(std::string_view bytes);
  // The sysop types `bytes` at the console.
  void TypeAtConsole(std::string_view bytes);
  // Takes in what has arrived on the socket and the console, waiting up to
  // `milliseconds` for it.
  void Pump(int milliseconds);
  bool WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds);
  bool WaitForText(const std::string& text, double seconds);
  bool WaitForBytes(std::string_view bytes, double seconds);
  // Until the BBS closes the caller's connection.
  bool WaitForClose(double seconds);

  ScreenGrid Screen() const;
  // The sysop's console as a terminal shows what Wine draws there.
  ScreenGrid ConsoleScreen() const;
  bool WaitForConsoleText(const std::string& text, double seconds);
  // Every byte that reached the caller, as sent.
  const std::string& Received() const { return received_; }
  // What Wine wrote on the console, and on standard error.
  const std::string& Console() const { return console_; }
  const std::string& Errors() const { return errors_; }

  // The door's own process, found by its program and its current directory
  // (Wine's processes are no children of the programs that start them); 0
  // while there is none.
  pid_t DoorPid() const;

  // The caller hangs up: the socket is closed.
  void HangUp();
  // Waits for the BBS to end (the door ended before it), taking in output;
  // the door's or program's exit status as Windows reports it.
  ExitStatus WaitForExit(double seconds);

 private:
  void Feed(std::string_view bytes);
  void RemoveComLink();
  // Starts the Windows command line `program` in `directory` through the
  // test BBS, with a new pseudo-terminal as its console.
  void Spawn(const std::string& directory, const std::vector<std::string>& program);

  std::string runDirectory_;  // the status file the test BBS writes
  std::string statusFile_;
  std::string directory_;
  int master_ = -1;
  int errorsFd_ = -1;
  int socket_ = -1;  // the caller's socket, or the master of its COM port
  bool closed_ = false;
  bool onCom_ = false;
  std::unique_ptr<pty::PtyPair> com_;
  std::string comLink_;
  pid_t child_ = -1;
  bool ended_ = false;
  TerminalEmulator emulator_{25, 80};
  TerminalEmulator consoleEmulator_{25, 80};
  std::string received_;
  std::string console_;
  std::string errors_;
};

}  // namespace e2e
