// SPDX-License-Identifier: MIT
// natter_bench: runs the real door and setup utility the way a sysop with
// many nodes runs them and prints one row per figure (tools/bench lays them
// out). --smoke uses tiny sizes: it shows that everything still runs.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/echo_latency.h"
#include "bench/idle_cpu.h"
#include "bench/lock_wait.h"
#include "bench/package_door.h"
#include "bench/visit_start.h"
#include "bench/wall_load.h"

namespace {

struct Sizes {
  double idleSeconds = 10;
  int idleRuns = 3;
  // The setup utility beside its floor: its rounds spread by a third with
  // where the two land, and a median settles only over many.
  int besideRounds = 20;
  double besideSeconds = 2.5;
  // The p99 of the echoes is their fiftieth-slowest: over fewer keys a single
  // burst of other work on the machine decides it.
  int keys = 5000;
  // A start is a millisecond of page faults and reads: the median of 21
  // moved from 1.13x to 1.52x its floor between runs, that of 61 by 0.06.
  int startRuns = 61;
  // A whole visit's processor time varies by a tenth from run to run on a
  // virtual machine: its median settles only over many visits.
  int memoryRuns = 201;
  int nodes = 99;
  // 99 updates take some 8 ms: a burst of other work on the machine moves
  // one round by a fifth either way, and their median settles only over many.
  int loadRuns = 15;
  // A thousand doors are eleven BBS directories of 99 nodes on one wall.
  int scaleDoors = 1000;
  int scaleRuns = 5;
  double slowLineSeconds = 10;
  double lockHoldSeconds = 3;
  int packageStartRuns = 61;
  int packageDoors = 100;
};

Sizes SmokeSizes() {
  Sizes sizes;
  sizes.idleSeconds = 1;
  sizes.idleRuns = 1;
  sizes.besideRounds = 1;
  sizes.besideSeconds = 0.5;
  sizes.keys = 20;
  sizes.startRuns = 3;
  sizes.memoryRuns = 1;
  sizes.nodes = 5;
  sizes.loadRuns = 1;
  sizes.scaleDoors = 8;
  sizes.scaleRuns = 1;
  sizes.slowLineSeconds = 0.5;
  sizes.lockHoldSeconds = 0.3;
  sizes.packageStartRuns = 3;
  sizes.packageDoors = 3;
  return sizes;
}

void Usage() {
  std::fprintf(stderr,
               "usage: natter_bench [--smoke] [--runs N] [--package-door PATH]\n"
               "                   [--only memory|start|package|echo|typing|idle|load|lock|scale]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Sizes sizes;
  std::string only;
  std::string packageDoor;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      sizes = SmokeSizes();
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      const int runs = std::atoi(argv[++i]);
      if (runs < 1) Usage();
      sizes.idleRuns = sizes.memoryRuns = sizes.loadRuns = runs;
    } else if (std::strcmp(argv[i], "--package-door") == 0 && i + 1 < argc) {
      packageDoor = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      Usage();
    }
  }
  // A caller that hangs up on the harness must not end it.
  signal(SIGPIPE, SIG_IGN);
  // A thousand doors are a thousand terminals and their exits to watch.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Memory first, while this harness is small: a forked child's ru_maxrss
  // counts the parent's pages it was forked with.
  const auto wanted = [&](const char* group) { return only.empty() || only == group; };
  if (wanted("memory")) bench::RunMemoryFigures(sizes.memoryRuns);
  // Then start-up and key latency, with nothing else of the harness running.
  if (wanted("start")) bench::RunVisitStartFigures(sizes.startRuns);
  if (wanted("package")) {
    bench::RunPackageDoorFigures(packageDoor, sizes.packageStartRuns, sizes.packageDoors);
  }
  if (wanted("echo")) bench::RunEchoFigures(sizes.keys);
  if (wanted("typing")) bench::RunSlowLineFigure(sizes.slowLineSeconds);
  // Then the waiting programs, all at once: they sleep.
  if (wanted("idle")) bench::RunIdleFigures(sizes.idleSeconds, sizes.idleRuns, sizes.besideRounds,
                                             sizes.besideSeconds);
  // Last, every node posting at the same moment.
  if (wanted("load")) bench::RunWallLoadFigures(sizes.nodes, sizes.loadRuns);
  if (wanted("lock")) bench::RunLockWaitFigures(sizes.lockHoldSeconds);
  if (wanted("scale")) bench::RunWallScaleFigures(sizes.scaleDoors, sizes.scaleRuns);
  return 0;
}
