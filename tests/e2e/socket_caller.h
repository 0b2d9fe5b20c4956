// SPDX-License-Identifier: MIT
// A telnet caller on a TCP connection, as a BBS that writes DOOR32.SYS hands
// it to a socket door: the test listens on 127.0.0.1 and accepts the caller
// as the BBS does, then starts the door with the accepted socket inherited
// under its number and its standard input and output on /dev/null. The
// caller's side is a libvterm terminal behind a small telnet client: the door
// sends no commands of its own, only data with each FFh doubled.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/screen_grid.h"
#include "tests/e2e/terminal_emulator.h"

namespace e2e {

// How the caller's terminal takes the bytes: CP437 as a BBS terminal does,
// or UTF-8.
enum class Charset { Cp437, Utf8 };

class SocketCaller {
 public:
  explicit SocketCaller(Charset charset = Charset::Cp437);
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  // The number of the BBS's accepted socket, which the door inherits as it is.
  int DoorHandle() const { return bbs_; }
  // Starts `command` in `directory`; standard error goes to a pipe read here.
  void Start(const std::string& directory, const std::vector<std::string>& command);
  pid_t pid() const { return child_; }

  // The caller's client sends `bytes` as they are (telnet commands included).
  void Send(std::string_view bytes);
  // The caller's end of the connection, for a test that sends from a thread
  // of its own (a flood) while this side reads.
  int CallerFd() const { return caller_; }
  // Takes in what has arrived, waiting up to `milliseconds` for the first.
  void Pump(int milliseconds);
  bool WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds);
  bool WaitForText(const std::string& text, double seconds);
  // Pumps until the data received (telnet taken out) holds `bytes`.
  bool WaitForData(std::string_view bytes, double seconds);

  ScreenGrid Screen() const;
  // The bytes on the wire, and the data they carried.
  const std::string& Wire() const { return wire_; }
  const std::string& Data() const { return data_; }
  const std::string& Errors() const { return errors_; }

  // The caller hangs up: a close, or a reset (the connection aborted).
  void HangUp(bool reset = false);
  ExitStatus WaitForExit(double seconds);
  // The BBS talks to the caller on its own copy of the socket after the door.
  bool BbsStillReaches(std::string_view bytes, double seconds);

 private:
  void Feed(std::string_view bytes);

  Charset charset_;
  int caller_ = -1;
  int bbs_ = -1;
  int errorsFd_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  TerminalEmulator emulator_{25, 80};
  bool afterIac_ = false;  // the last byte on the wire began a telnet command
  std::string wire_;
  std::string data_;
  std::string errors_;
};

}  // namespace e2e
