// SPDX-License-Identifier: MIT
#include "bench/bench_cpu.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_stream.h"

namespace bench {

// Picks the processor for a measurement and manages thread affinity around it. QuietestCpu samples
// idle ticks twice from /proc/stat, 0.2 seconds apart, and takes the allowed processor whose count
// grew most; its number goes on to PinToCpu for the programs and to AwayFromCpu for the harness.
// The value -1 means "no choice" throughout, and both of those then do nothing.
int QuietestCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  const auto idle = [] {
    std::vector<long long> ticks(CPU_SETSIZE, -1);
    std::ifstream stat("/proc/stat");
    std::string name;
    long long user = 0, nice = 0, system = 0, idleTicks = 0;
    while (stat >> name) {
      if (name.rfind("cpu", 0) == 0 && name.size() > 3 &&
          (stat >> user >> nice >> system >> idleTicks)) {
        const int cpu = std::atoi(name.c_str() + 3);
        // Processors without a line keep -1, which the comparison below skips.
        if (cpu >= 0 && cpu < CPU_SETSIZE) ticks[static_cast<std::size_t>(cpu)] = idleTicks;
      }
      stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return ticks;
  };
  const std::vector<long long> before = idle();
  // With no streams to poll, this is a plain sleep between the two samples.
  DrainFor({}, 0.2);
  const std::vector<long long> after = idle();
  int best = -1;
  long long mostIdle = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    const auto i = static_cast<std::size_t>(cpu);
    if (!CPU_ISSET(cpu, &allowed) || before[i] < 0 || after[i] < 0) continue;
    // The strict comparison gives a tie to the lowest number, and starting from -1 lets a
    // processor with no idle growth still win.
    if (after[i] - before[i] > mostIdle) {
      mostIdle = after[i] - before[i];
      best = cpu;
    }
  }
  return best;
}

void PinToCpu(pid_t pid, int cpu) {
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(pid, sizeof one, &one);
}

AwayFromCpu::AwayFromCpu(int cpu) {
  CPU_ZERO(&saved_);
  if (cpu < 0 || sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
  cpu_set_t others = saved_;
  CPU_CLR(cpu, &others);
  // If `cpu` is the only one allowed, the remaining set is empty and the thread stays put; the
  // destructor then has nothing to restore.
  moved_ = CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0;
}

AwayFromCpu::~AwayFromCpu() {
  if (moved_) sched_setaffinity(0, sizeof saved_, &saved_);
}

}  // namespace bench
