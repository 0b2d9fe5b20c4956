// SPDX-License-Identifier: MIT
// Many nodes posting to the one shared wall at the same moment: real door
// processes, one pty caller each, all with their line typed, then Enter on
// every node at once; and the wall floor beside them, processes that do a
// door's update and nothing else.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct LoadRun {
  std::string error;
  double updatesPerSecond = 0;
  std::vector<double> enterToEnd;  // seconds, one per door
  std::vector<double> cpu;         // seconds of processor time, one per door's visit
  std::vector<double> cpuAfterEnter;  // of that, from Enter to the end
  std::string names;               // who is on the wall afterwards
};

// `count` doors at once, each on a node of its own (more than 99 are several
// BBS directories sharing one wall above them); with `link`, the wall link
// is configured, so that every door also writes its journal line.
LoadRun RunDoors(int count, bool link);

struct FloorRun {
  std::string error;
  double updatesPerSecond = 0;
  double p99Seconds = 0;  // from the start to a process's end
};

// The wall floor with `count` processes; with `journal`, each also writes
// and flushes a journal line as a door with the link configured does.
FloorRun RunWallFloor(int count, bool journal);

// The wall must hold the last eight posters, eight different callers.
bool EightDifferentCallers(const std::string& names);

// What the disk allows right now: one 1280-byte write and its flush, as each
// update does, timed alone; the median of fifty.
double FlushSeconds();

// `nodes` nodes, `runs` times; updates per second and the tail of the time
// from Enter to the end of a visit, against the floor and one node alone.
void RunWallLoadFigures(int nodes, int runs);
// `doors` doors, beyond one BBS directory, `runs` times: against the floor,
// the tail against the floor's, and with the wall link configured against
// the same doors without it.
void RunWallScaleFigures(int doors, int runs);

}  // namespace bench
