// SPDX-License-Identifier: MIT
// One NATTER process, started the way a BBS starts a native door: in the
// node's directory, "N<node>" on its command line, the caller on its standard
// input and output (pipes, or the slave side of a pseudo-terminal), standard
// error appended to a log file.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "tests/e2e/process_tools.h"

namespace stress {

using e2e::Deadline;
using e2e::ExitStatus;
using e2e::NatterProgram;

enum class Connection { kPipes, kTerminal };

class DoorProcess {
 public:
  // Starts the door; nothing when it could not be started.
  static std::unique_ptr<DoorProcess> Start(const std::string& directory, int node,
                                            const std::string& errorLog,
                                            Connection connection = Connection::kPipes);
  // Kills the door when it still runs, and collects it.
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Everything the door has sent so far.
  const std::string& Output() const { return output_; }

  // Waits until `needle` stands in the output at or after `from`; gives the
  // position just after it, or std::string::npos when the deadline passed or
  // the output ended first.
  std::size_t WaitFor(std::string_view needle, std::size_t from, double seconds);
  // Sends every byte, reading the door's output meanwhile so that neither
  // side can block the other; false when the door stopped reading.
  bool Send(std::string_view bytes, double seconds = 10);
  // Takes what output is there now without waiting; false at its end.
  bool Drain();
  // The caller hangs up: the door's input ends (or the terminal closes).
  void HangUp();
  void Signal(int signal);
  // Waits for the door to end, reading its output meanwhile.
  ExitStatus WaitForExit(double seconds);

 private:
  DoorProcess() = default;
  // Waits for output (or for room to write, when `writable`) at most `ms`.
  bool Pump(int milliseconds, bool writable);

  pid_t pid_ = -1;
  int inputFd_ = -1;   // our end of the door's standard input (or the terminal)
  int outputFd_ = -1;  // our end of its standard output (or the terminal)
  int exitFd_ = -1;    // a pidfd: readable once the door has ended
  bool terminal_ = false;
  bool outputEnded_ = false;
  std::string output_;
  ExitStatus status_;
};

}  // namespace stress
