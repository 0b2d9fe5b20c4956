// SPDX-License-Identifier: MIT
// Where the programs of a measurement run: the processor that other work on
// the machine leaves quietest, the programs kept on it, and the harness kept
// off it.
#pragma once

#include <sched.h>
#include <sys/types.h>

namespace bench {

// The processor this harness may use that was idle the longest over a fifth
// of a second: the one where other work on the machine disturbs a figure
// least. -1 when none can be told.
int QuietestCpu();

// Keeps a program on processor `cpu` (nothing when it is -1). The programs
// compared in a figure are kept on the same one, so that none gains or loses
// by where the scheduler wakes it.
void PinToCpu(pid_t pid, int cpu);

// Keeps the calling thread off processor `cpu` while it lives, so that the
// harness's own sending and reading never runs between the programs it
// measures there, evicting their code and data from that processor's
// caches.
class AwayFromCpu {
 public:
  explicit AwayFromCpu(int cpu);
  ~AwayFromCpu();
  AwayFromCpu(const AwayFromCpu&) = delete;
  AwayFromCpu& operator=(const AwayFromCpu&) = delete;

 private:
  cpu_set_t saved_;
  bool moved_ = false;
};

}  // namespace bench
