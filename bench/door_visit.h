// SPDX-License-Identifier: MIT
// One visit of the real door with a caller on a pseudo-terminal: started,
// driven key by key as a caller (and a sysop) would, and hung up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_nodes.h"
#include "bench/bench_process.h"
#include "bench/bench_stream.h"

namespace bench {

// The built programs, from the build tree this harness belongs to.
std::string NatterProgram();
std::string SetupProgram();
// A floor program of bench/floors by its name ("prompt" for prompt_floor).
std::string FloorProgram(const std::string& name);

// What the door sends at the end of the action prompt, before its colour.
inline constexpr std::string_view kPromptText = "Enter Your Choice: ";
// The input bar's colour, bright white on red.
inline constexpr std::string_view kInputBar = "\x1b[1;37;41m";
// The block cursor and a backspace: the end of every echo in the bar and chat.
inline constexpr std::string_view kCursorBlock = "\xde\b";

// The door as a BBS starts it on node 0 in `directory`: NATTER N0, its
// errors appended to door.err there.
Launch DoorLaunch(const std::string& program, const std::string& directory);
// The floor program `name` started in `directory` with `bytes` as its
// arguments (what it is to write).
Launch FloorLaunch(const std::string& directory, const std::string& name,
                   const std::vector<std::string>& bytes);

// Drops a program's file from the page cache, so that its next start reads
// it from the disk, as the first caller of the day finds it. Only pages that
// no running program maps can go.
void EvictFromCache(const std::string& path);
// A copy of `program` in `directory` without its symbols, as an installed
// program is (the package's, or `cmake --install --strip`): what a cold
// start reads from the disk is the file. The program itself when it cannot
// be stripped.
std::string StrippedCopy(const std::string& program, const std::string& directory);
// A byte-for-byte copy of `program` in `directory`, under `name`: the same
// code in a file of its own, so that it shares no page of the page cache
// with the original, as two different programs share none. Empty when it
// cannot be written.
std::string ProgramCopy(const std::string& program, const std::string& directory,
                        const std::string& name);

struct Started {
  std::string error;
  double seconds = 0;
  long peakKiB = 0;  // ru_maxrss
};

// Starts `base` on a fresh pty and times it from just before the fork to the
// moment `expected` bytes have arrived; then hangs up (`hangUpAfter`) or
// lets it end, and reaps it.
Started TimeToBytes(const Launch& base, std::size_t expected, bool hangUpAfter);

class DoorVisit {
 public:
  // Writes node 0's files into `directory` and starts NATTER N0 there with
  // the caller on `line`. For kComLink the door's stdin/stdout is a second
  // pty, the sysop's terminal. Null when the door could not be started.
  // `program` is the build of the door to start; empty: this tree's.
  static std::unique_ptr<DoorVisit> Start(const std::string& directory, CallerLine line,
                                          std::string& error, const std::string& program = {});
  ~DoorVisit();
  DoorVisit(const DoorVisit&) = delete;
  DoorVisit& operator=(const DoorVisit&) = delete;

  // Waits for the action prompt and for the door to fall silent after it.
  bool WaitForPrompt(double seconds);
  // Chooses "1" and waits until the bar is drawn and the input purged.
  bool ChooseSay(double seconds);
  // Types one byte as the caller and waits for the door's whole echo (up to
  // its block cursor); the seconds from the write to the echo's last byte.
  std::optional<double> TypeKey(char key, double seconds);
  // The sysop's Ctrl-T at the prompt; waits until the caller sees the banner.
  bool StartChat(double seconds);
  // Reads everything the door sends for `seconds`.
  void Idle(double seconds);
  // Ends the visit the way a caller does: the line goes away. Waits for the
  // door to end (killing it after `seconds`); true when it ended by itself.
  bool HangUp(double seconds);

  Child& child() { return *child_; }
  PtyStream& caller() { return caller_; }

 private:
  explicit DoorVisit(bool withSysop);
  Pty callerPty_;
  std::unique_ptr<Pty> sysopPty_;
  PtyStream caller_;
  std::unique_ptr<PtyStream> sysop_;
  std::vector<PtyStream*> streams_;
  std::optional<Child> child_;
};

// Waits until no stream has brought a byte for `quiet` seconds (at most
// `seconds` in all).
void WaitForQuiet(const std::vector<PtyStream*>& streams, double quiet, double seconds);

}  // namespace bench
