// SPDX-License-Identifier: MIT
// Programs started for a measurement: on pseudo-terminals, in a directory of
// their own, their CPU time, peak memory and end read from the kernel.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/pty/pty_program.h"

namespace bench {

// Seconds on the monotonic clock.
double Now();

// A pseudo-terminal pair of 25x80 whose master is read as output comes. The
// master stays here; closing it is the caller hanging up.
class Pty : public pty::PtyPair {
 public:
  Pty() { SetMasterNonBlocking(); }
};

struct Launch {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::string directory;                 // its current directory
  Pty* terminal = nullptr;               // stdin, stdout and controlling terminal; null: /dev/null
  std::string errorFile;                 // stderr, appended to; empty: /dev/null
  std::string outputFile;                // stdout instead of the terminal, made anew
  bool rawTerminal = false;              // raw mode before the exec, for programs that set none
  std::vector<std::string> environment;  // added to (or replacing in) the inherited one
};

// One started program. Destroying a running child kills it by its pid.
class Child {
 public:
  static std::optional<Child> Start(const Launch& launch);
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Becomes readable when the child ends; for a poll() over many children.
  int exitDescriptor() const { return pidfd_; }
  bool running() const { return !ended_; }

  // User plus system time so far, to the nanosecond (/proc/<pid>/schedstat).
  double CpuSeconds() const;
  // The high-water mark of the resident set since the exec (VmHWM), in KiB.
  long PeakResidentKiB() const;
  // Its share of every page it maps (Pss of /proc/<pid>/smaps_rollup), in
  // KiB: a page that n processes map counts 1/n.
  long ProportionalSetKiB() const;
  // How often it has been switched out, asleep or preempted: the wakeups.
  long ContextSwitches() const;

  // Sleeps until the child ends or `seconds` pass; reaps it with its usage.
  bool WaitExit(double seconds);
  // Reaps the child if it has ended; never waits.
  bool ReapIfEnded();
  void Kill();

  // Valid once ended.
  const rusage& usage() const { return usage_; }
  bool exitedZero() const;

 private:
  Child(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool ended_ = false;
  int status_ = 0;
  rusage usage_{};
};

// User plus system time of a reaped child's usage.
double CpuSeconds(const rusage& usage);

// A fresh directory under $TMPDIR (or /tmp); removed by RemoveTree.
std::string MakeScratchDirectory(const std::string& prefix);
void RemoveTree(const std::string& path);
bool MakeDirectory(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace bench
