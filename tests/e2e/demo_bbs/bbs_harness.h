// SPDX-License-Identifier: MIT
// Running the built natterbbs with the built door behind it, and a scripted
// telnet caller on loopback that answers negotiation, types keys and waits
// for what the door shows. Every wait has a deadline and sleeps in poll.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/screen_grid.h"
#include "tests/e2e/terminal_emulator.h"

namespace bbstest {

// How long any one wait may take before the test fails.
inline constexpr int kWaitMs = 20'000;

// The text a caller's terminal would show, without ANSI sequences and the
// NUL bytes of never-written wall records.
std::string StripAnsi(std::string_view bytes);

// natterbbs on an ephemeral port in a new temporary BBS directory.
class BbsProcess {
 public:
  explicit BbsProcess(const std::vector<std::string>& options);
  ~BbsProcess();  // kills it if still running, removes the directory
  BbsProcess(const BbsProcess&) = delete;
  BbsProcess& operator=(const BbsProcess&) = delete;

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  const std::string& Dir() const { return dir_; }
  // Reads the log until a line holds `text`; false at the deadline.
  bool WaitForLog(std::string_view text);
  // Waits for natterbbs to end by itself; its exit status, or -1.
  int WaitForExit();
  const std::string& Log() const { return log_; }

 private:
  bool ReadLog(int timeoutMs);
  std::string dir_;
  pid_t pid_ = -1;
  int logFd_ = -1;
  int port_ = 0;
  std::string log_;
};

// What is behind the caller's telnet client: a script, which never answers
// the BBS's cursor position request, or a terminal (libvterm, 80x25) that
// speaks UTF-8, or CP437 as a BBS terminal does (a glyph for every byte).
// The CP437 terminal's answers come from libvterm in its 8-bit mode, fed the
// bytes as they come; its screen is one fed them as CP437 glyphs.
enum class Terminal { kScript, kUtf8, kCp437 };

// One caller: a telnet client that agrees to the BBS's three options,
// offers terminal type (which the BBS must refuse) and keeps what it sees.
class TelnetCaller {
 public:
  explicit TelnetCaller(int port, Terminal terminal = Terminal::kCp437);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  void Type(std::string_view keys);
  // Waits until the screen text shows `text` after what earlier waits
  // matched; false at the deadline or when the line closes first.
  bool WaitFor(std::string_view text);
  // Waits until the telnet commands received hold `bytes`.
  bool WaitForCommand(std::string_view bytes);
  // Waits for the BBS to close the line; false at the deadline.
  bool WaitForClose();
  void HangUp();

  std::string Screen() const { return StripAnsi(data_); }
  // The terminal's screen (a script's is blank).
  e2e::ScreenGrid Grid() const;
  const std::string& Commands() const { return commands_; }  // IAC sequences received

 private:
  bool Receive(int timeoutMs);
  template <typename Found>
  bool ReceiveUntil(Found found);
  void Decode(unsigned char byte);
  Terminal terminal_;
  std::unique_ptr<e2e::TerminalEmulator> emulator_;
  std::unique_ptr<e2e::TerminalEmulator> eightBit_;  // the CP437 terminal's answers
  int fd_ = -1;
  bool closed_ = false;
  std::string data_;      // everything but telnet commands
  std::string commands_;  // the telnet commands, as received
  std::size_t matched_ = 0;
  int iacState_ = 0;  // 0 data, 1 after IAC, 2 awaiting an option
  unsigned char verb_ = 0;
};

}  // namespace bbstest
