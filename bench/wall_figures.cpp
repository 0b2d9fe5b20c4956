// SPDX-License-Identifier: MIT
// The wall's figures under load: the doors of one BBS directory posting at
// once, and a thousand beyond it with and without the wall link, each beside
// the wall floor run in the same round.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/wall_load.h"

namespace bench {

namespace {

constexpr double kRateTarget = 2000;  // updates per second
// To processes that do the door's update in the door's order and nothing
// else: the floor against itself spreads by a few hundredths.
constexpr double kFloorRatioTarget = 0.9;
// The doors' lock wait is not timed on its own here. RunWallLoadFigures holds the whole p99 from
// Enter to the end of a visit to this limit, and since the wait lies inside that time, a pass
// bounds the wait too, while a miss does not show that the lock was the cause.
constexpr double kLockWaitTargetMs = 50;
constexpr double kTailRatioTarget = 1.3;  // the p99 to the floor's p99
constexpr double kLinkRatioTarget = 0.7;  // with the journal, to the doors without it
// Serves only the directory count in the row name. RunDoors splits the doors by its own constant
// of the same value, so a change to one needs the same change in the other.
constexpr int kNodesPerDirectory = 99;

std::string Rate(double rate) { return Fixed(rate, 0) + " updates/s"; }

// Ratios taken round by round, a door run against the floor run beside it:
// their median, and their spread as text.
struct Ratios {
  // One ratio per round, in order. A floor of zero is entered as 0 instead of being divided by.
  std::vector<double> each;
  void Add(double value, double floor) { each.push_back(floor > 0 ? value / floor : 0); }
  double Median() const { return bench::Median(each); }
  std::string Spread() const {
    // Needs at least one Add before it, as the iterators of an empty vector cannot be
    // dereferenced. Ratios of 0.93, 0.97 and 0.95 print as "0.93-0.97x over 3 rounds".
    const auto [low, high] = std::minmax_element(each.begin(), each.end());
    return Fixed(*low, 2) + "-" + Fixed(*high, 2) + "x over " + std::to_string(each.size()) +
           " rounds";
  }
};

}  // namespace

// Each round times the disk, then the floor, then the doors. The medians over the rounds make
// three rows, and the first error ends the loop and takes the place of all three.
void RunWallLoadFigures(int nodes, int runs) {
  const std::string name = std::to_string(nodes) + " nodes posting at once";
  const std::string rateFigure = name + ": wall updates";
  const std::string floorFigure = name + ": to the floor";
  const std::string tailFigure = name + ": p99 Enter -> end of visit";
  const std::string rateTarget = ">= " + Fixed(kRateTarget, 0) + " updates/s";
  const std::string floorTarget = ">= " + Fixed(kFloorRatioTarget, 1) + "x the floor";
  const std::string tailTarget =
      "lock wait p99 <= " + Fixed(kLockWaitTargetMs, 0) + " ms (this bounds it)";
  // Measured once, before the rounds, as the base of the "one node alone" part of the tail row.
  // Its error seeds the loop's, so a failure here skips every round.
  const LoadRun alone = RunDoors(1, false);
  std::vector<double> rates;
  std::vector<double> floorRates;
  std::vector<double> tails;
  std::vector<double> flushes;
  Ratios toFloor;
  std::string error = alone.error;
  for (int r = 0; r < runs && error.empty(); ++r) {
    flushes.push_back(FlushSeconds());
    const FloorRun floor = RunWallFloor(nodes, false);
    error = floor.error;
    floorRates.push_back(floor.updatesPerSecond);
    // After a failed floor an empty LoadRun stands in. The zeros it adds below are not printed,
    // because the error path returns before the medians are taken.
    const LoadRun run = error.empty() ? RunDoors(nodes, false) : LoadRun{};
    if (error.empty()) error = run.error;
    // Every node posts once and the wall keeps the last eight posts, so from eight nodes on eight
    // different callers must remain. With fewer nodes the test could not hold and is left out.
    if (error.empty() && nodes >= 8 && !EightDifferentCallers(run.names)) {
      error = "the wall lost an update: " + run.names;
    }
    rates.push_back(run.updatesPerSecond);
    tails.push_back(Percentile(run.enterToEnd, 0.99));
    // Divides by the floor of this same round, so a disk that slows down between rounds weighs on
    // both sides of the ratio.
    toFloor.Add(run.updatesPerSecond, floor.updatesPerSecond);
  }
  if (!error.empty()) {
    PrintError(rateFigure, rateTarget, error);
    PrintError(floorFigure, floorTarget, error);
    PrintError(tailFigure, tailTarget, error);
    return;
  }
  const double rate = Median(rates);
  const double floorRate = Median(floorRates);
  // The median of the rounds' p99 values, not the p99 of all visits pooled, turned from seconds
  // into milliseconds.
  const double tail = Median(tails) * 1000;
  // A run of one door that ended without an error holds exactly one sample, so front() is that
  // visit.
  const double aloneMs = alone.enterToEnd.front() * 1000;
  const double flush = Median(flushes);
  PrintRow({rateFigure,
            Rate(rate) + ", median of " + std::to_string(runs) + " (one write+fdatasync on this disk: " +
                Fixed(flush * 1000, 3) + " ms, " + Fixed(1 / flush, 0) + "/s one at a time)",
            rateTarget, AtLeast(rate, kRateTarget)});
  PrintRow({floorFigure,
            Fixed(toFloor.Median(), 2) + "x, " + toFloor.Spread() + " (floor: " +
                std::to_string(nodes) +
                " processes that lock, read, write, unlock, flush, log the visit: " +
                Rate(floorRate) + ")",
            floorTarget, AtLeast(toFloor.Median(), kFloorRatioTarget)});
  PrintRow({tailFigure,
            Fixed(tail, 2) + " ms (one node alone: " + Fixed(aloneMs, 2) + " ms, " +
                Fixed(tail / aloneMs, 1) + "x)",
            tailTarget, AtMost(tail, kLockWaitTargetMs)});
}

// Works like RunWallLoadFigures but with four runs a round: the floor, the floor with a journal,
// the doors, and the doors with the link. The wall check has no lower limit on the count here, so
// it expects eight doors or more.
void RunWallScaleFigures(int doors, int runs) {
  // Rounds the directory count up: 1000 doors give (1000 + 98) / 99 = 11, ten full directories and
  // one with the last ten doors.
  const std::string name =
      std::to_string(doors) + " doors on one wall (" +
      std::to_string((doors + kNodesPerDirectory - 1) / kNodesPerDirectory) + " BBS directories)";
  const std::string floorFigure = name + ": to the floor";
  const std::string tailFigure = name + ": p99 Enter -> end of visit, to the floor's";
  const std::string linkFigure = name + " with natterlink configured: to the same without it";
  const std::string floorTarget = ">= " + Fixed(kFloorRatioTarget, 1) + "x the floor";
  const std::string tailTarget = "<= " + Fixed(kTailRatioTarget, 1) + "x the floor's p99";
  const std::string linkTarget = ">= " + Fixed(kLinkRatioTarget, 1) + "x the doors without it";
  std::vector<double> rates, linkRates, floorRates, journalFloorRates;
  std::vector<double> tails, linkTails, floorTails, cpu, afterEnter;
  Ratios toFloor, tailToFloor, linkToPlain, journalFloorToFloor;
  std::string error;
  // Each round runs the four side by side, so that whatever else the
  // machine does falls on all of them alike.
  for (int r = 0; r < runs && error.empty(); ++r) {
    const FloorRun floor = RunWallFloor(doors, false);
    const FloorRun journalFloor = floor.error.empty() ? RunWallFloor(doors, true) : FloorRun{};
    // Keeps the first error of the round; each later run starts only while this is still empty.
    error = floor.error.empty() ? journalFloor.error : floor.error;
    const LoadRun plain = error.empty() ? RunDoors(doors, false) : LoadRun{};
    if (error.empty()) error = plain.error;
    const LoadRun linked = error.empty() ? RunDoors(doors, true) : LoadRun{};
    if (error.empty()) error = linked.error;
    for (const LoadRun* run : {&plain, &linked}) {
      if (error.empty() && !EightDifferentCallers(run->names)) {
        error = "the wall lost an update: " + run->names;
      }
    }
    floorRates.push_back(floor.updatesPerSecond);
    floorTails.push_back(floor.p99Seconds);
    journalFloorRates.push_back(journalFloor.updatesPerSecond);
    rates.push_back(plain.updatesPerSecond);
    tails.push_back(Percentile(plain.enterToEnd, 0.99));
    cpu.push_back(Median(plain.cpu));
    afterEnter.push_back(Median(plain.cpuAfterEnter));
    linkRates.push_back(linked.updatesPerSecond);
    linkTails.push_back(Percentile(linked.enterToEnd, 0.99));
    toFloor.Add(plain.updatesPerSecond, floor.updatesPerSecond);
    // tails.back() is this round's p99, so this must stay after the push above.
    tailToFloor.Add(tails.back(), floor.p99Seconds);
    // The base here is the plain doors of the round, not the floor, so the ratio shows what the
    // link alone costs.
    linkToPlain.Add(linked.updatesPerSecond, plain.updatesPerSecond);
    // Printed beside the link row without a verdict, to show how much a journal line costs even
    // the bare floor.
    journalFloorToFloor.Add(journalFloor.updatesPerSecond, floor.updatesPerSecond);
  }
  if (!error.empty()) {
    PrintError(floorFigure, floorTarget, error);
    PrintError(tailFigure, tailTarget, error);
    PrintError(linkFigure, linkTarget, error);
    return;
  }
  PrintRow({floorFigure,
            Fixed(toFloor.Median(), 2) + "x, " + toFloor.Spread() + " (doors " +
                Rate(Median(rates)) + ", processor time " + Fixed(Median(cpu) * 1000, 2) +
                " ms a visit, " + Fixed(Median(afterEnter) * 1000, 2) +
                " ms of it from Enter; floor " + Rate(Median(floorRates)) + ")",
            floorTarget, AtLeast(toFloor.Median(), kFloorRatioTarget)});
  // The one row of the three where smaller is better, hence AtMost.
  PrintRow({tailFigure,
            Fixed(tailToFloor.Median(), 2) + "x, " + tailToFloor.Spread() + " (doors " +
                Fixed(Median(tails) * 1000, 1) + " ms, floor " +
                Fixed(Median(floorTails) * 1000, 1) + " ms from its start to each end)",
            tailTarget, AtMost(tailToFloor.Median(), kTailRatioTarget)});
  PrintRow({linkFigure,
            Fixed(linkToPlain.Median(), 2) + "x, " + linkToPlain.Spread() + " (" +
                Rate(Median(linkRates)) + ", p99 " + Fixed(Median(linkTails) * 1000, 1) +
                " ms; the floor with a journal line: " +
                Fixed(journalFloorToFloor.Median(), 2) + "x the floor)",
            linkTarget, AtLeast(linkToPlain.Median(), kLinkRatioTarget)});
}

}  // namespace bench
