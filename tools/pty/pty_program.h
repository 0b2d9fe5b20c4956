// SPDX-License-Identifier: MIT
// A pseudo-terminal and a program started on it, as a BBS starts a door or
// a sysop opens a terminal: the one way the demo BBS, the benchmarks and the
// tests make a terminal for a program they run or drive.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pty {

// A pseudo-terminal pair. The master side plays the terminal (an emulator,
// a caller's modem); the slave side is the program's terminal. Both are
// close-on-exec, so only the program started on it inherits the slave.
class PtyPair {
 public:
  // Opens a pair whose terminal is `rows` by `columns`. When none can be
  // had, ok() is false and error() says why in one line.
  explicit PtyPair(int rows = 25, int columns = 80);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& error() const { return error_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // The slave's device path (/dev/pts/N).
  const std::string& slavePath() const { return slavePath_; }

  // Reads and writes on the master side return at once instead of waiting.
  void SetMasterNonBlocking() const;
  // Closing the master hangs the program up, as a dropped line would.
  void CloseMaster();
  // Hands the master over to the caller, who closes it from then on.
  int ReleaseMaster();
  // Once the program has the slave, the master sees the end of its output
  // (EIO) only when no one else holds the slave open.
  void CloseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string error_;
};

struct ProgramLaunch {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::string directory;                 // its current directory; empty: ours
  std::vector<std::string> environment;  // NAME=value entries added or replaced
  // Standard error: `errorFd` when set, else `errorFile` (appended, made when
  // missing), else ours.
  int errorFd = -1;
  std::string errorFile;
  bool terminalStreams = true;  // false: standard input and output closed
  std::string outputFile;       // standard output into this file, made anew
  bool rawTerminal = false;     // the terminal in raw mode before the start
  bool nullInput = false;       // standard input on /dev/null, not the terminal
  // Written to standard error when the program cannot be started.
  std::string startFailure;
};

// Starts the program in a session of its own, with the pair's slave as its
// controlling terminal and (unless told otherwise) standard input and
// output, default signal handling and no signals blocked. Gives its process
// id, or -1 when no process could be made. A program that cannot be started
// ends with status 126 (the terminal could not be taken) or 127 (no such
// directory or program).
pid_t StartOnTerminal(const PtyPair& pty, const ProgramLaunch& launch);

// The same without a terminal: standard input and output on /dev/null (or
// standard output into `outputFile`), in a session of its own.
pid_t StartWithoutTerminal(const ProgramLaunch& launch);

}  // namespace pty
