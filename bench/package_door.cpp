// SPDX-License-Identifier: MIT
#include "bench/package_door.h"

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

// Sets the packaged door beside the static one in three figures: warm start, start with the
// program out of the page cache, and memory per door with many at the prompt. One visit of the
// packaged door records its output up to the prompt; the length of that output ends every timed
// start, and its text is what the floor is given to send. The timed rounds come first, then the
// crowd of each build. All steps share one error string: once it is set the later measurements are
// skipped and the three rows show it.
constexpr double kStepSeconds = 5;
constexpr double kStartRatioTarget = 1.3;  // to the static door
constexpr double kColdRatioTarget = 1.3;   // to the static floor, both not in the page cache
constexpr double kMemoryTargetKiB = 150;   // per door

// What one door's first visit sends up to the end of the prompt.
std::string PromptBytes(const std::string& program, const std::string& directory,
                        std::string& error) {
  // On a timeout the bytes so far are still returned, but `error` is set and the caller times
  // nothing with them.
  std::unique_ptr<DoorVisit> visit =
      DoorVisit::Start(directory, CallerLine::kStandardIo, error, program);
  if (!visit) return {};
  if (!visit->WaitForPrompt(kStepSeconds)) error = "no action prompt";
  return visit->caller().bytes();
}

// `doors` doors of `program` at the prompt at once, each on node 0 of a
// directory of its own: their proportional set, per door, in KiB.
double PssPerDoor(const std::string& program, const std::string& directory, int doors,
                  std::string& error) {
  // Holding every visit here keeps all the doors alive together until the last one is measured.
  std::vector<std::unique_ptr<DoorVisit>> visits;
  for (int d = 0; d < doors && error.empty(); ++d) {
    const std::string node = directory + "/door" + std::to_string(d);
    if (!MakeDirectory(node) || !WriteFullWall(node + "/CONVERS.TXT")) {
      error = "cannot make the node directories";
      break;
    }
    visits.push_back(DoorVisit::Start(node, CallerLine::kStandardIo, error, program));
    // A failed Start leaves a null pointer at the end of the list. The loops below test `error`
    // before they touch a visit, so they count on Start having filled it.
    if (!visits.back()) break;
  }
  long total = 0;
  // All doors must have reached the prompt before the first is measured. PSS splits a shared page
  // among the processes that map it, so a door measured while others still start would be charged
  // too much.
  for (auto& visit : visits) {
    if (!error.empty()) break;
    if (!visit->WaitForPrompt(kStepSeconds)) error = "no action prompt";
  }
  for (auto& visit : visits) {
    // Summing the shares counts each page shared within the crowd once: a 4 KiB page mapped by 100
    // doors adds 0.04 KiB to each and 4 KiB to the total.
    if (error.empty()) total += visit->child().ProportionalSetKiB();
  }
  visits.clear();  // the callers hang up
  // A total of 12000 KiB over 100 doors gives 120 KiB each; no doors give 0 instead of a division
  // by zero.
  return doors > 0 ? static_cast<double>(total) / doors : 0;
}

}  // namespace

void RunPackageDoorFigures(const std::string& packageDoor, int runs, int doors) {
  const std::string startFigure = "the package's door: visit start, to the static door";
  const std::string memoryFigure =
      "the package's door: memory per door, " + std::to_string(doors) + " at the prompt (PSS)";
  const std::string startTarget = "<= " + Fixed(kStartRatioTarget, 1) + "x the static door";
  const std::string memoryTarget = "<= " + Fixed(kMemoryTargetKiB, 0) + " KiB";
  const std::string coldFigure =
      "the package's door: visit start, the program not in the page cache";
  const std::string coldTarget = "<= " + Fixed(kColdRatioTarget, 1) + "x the static floor";
  if (packageDoor.empty()) {
    PrintError(startFigure, startTarget, "no package door given (--package-door)");
    PrintError(coldFigure, coldTarget, "no package door given (--package-door)");
    PrintError(memoryFigure, memoryTarget, "no package door given (--package-door)");
    return;
  }
  const std::string directory = MakeScratchDirectory("natter-package-");
  std::string error;
  if (!WriteNodeFiles(directory, {}) || !WriteFullWall(directory + "/CONVERS.TXT")) {
    error = "cannot write the node files";
  }
  const std::string prompt = error.empty() ? PromptBytes(packageDoor, directory, error) : "";
  std::vector<double> staticStarts;
  std::vector<double> packageStarts;
  std::vector<double> coldPackageStarts;
  std::vector<double> coldFloorStarts;
  // The cold starts are of the programs as installed, without symbols, each
  // after its file left the page cache; the C library the package's door
  // takes stays there, as it does on any running system.
  const std::string coldDirectory = directory + "/cold";
  if (error.empty() && !MakeDirectory(coldDirectory)) error = "cannot make the directory of the copies";
  const std::string coldPackage = error.empty() ? StrippedCopy(packageDoor, coldDirectory) : "";
  const std::string coldFloor = error.empty() ? StrippedCopy(FloorProgram("prompt"), coldDirectory) : "";
  // Each round starts all four programs once, so a slow spell of the machine touches both sides of
  // a ratio rather than one.
  for (int r = 0; r < runs && error.empty(); ++r) {
    const Started staticRun =
        TimeToBytes(DoorLaunch(NatterProgram(), directory), prompt.size(), true);
    const Started packageRun =
        TimeToBytes(DoorLaunch(packageDoor, directory), prompt.size(), true);
    // Evicted again in every round, right before its own start: the run of the round before has
    // read the file back into the cache, and without this just the first start would be cold.
    EvictFromCache(coldPackage);
    const Started coldPackageRun =
        TimeToBytes(DoorLaunch(coldPackage, directory), prompt.size(), true);
    EvictFromCache(coldFloor);
    Launch coldFloorLaunch = FloorLaunch(directory, "prompt", {prompt});
    // FloorLaunch names the ordinary floor program; replacing the first argument alone runs the
    // stripped copy with the same remaining arguments.
    coldFloorLaunch.argv.front() = coldFloor;
    const Started coldFloorRun = TimeToBytes(coldFloorLaunch, prompt.size(), true);
    // Keeps the first error in starting order. The samples of a failed round are still stored
    // below, but the error ends the loop and no median is taken from them.
    for (const Started* run : {&staticRun, &packageRun, &coldPackageRun, &coldFloorRun}) {
      if (error.empty()) error = run->error;
    }
    staticStarts.push_back(staticRun.seconds);
    packageStarts.push_back(packageRun.seconds);
    coldPackageStarts.push_back(coldPackageRun.seconds);
    coldFloorStarts.push_back(coldFloorRun.seconds);
  }
  const double staticPss = error.empty() ? PssPerDoor(NatterProgram(), directory, doors, error) : 0;
  const double packagePss = error.empty() ? PssPerDoor(packageDoor, directory, doors, error) : 0;
  // Removed before the error test, so that both ways out leave no scratch directory behind.
  RemoveTree(directory);
  if (!error.empty()) {
    PrintError(startFigure, startTarget, error);
    PrintError(coldFigure, coldTarget, error);
    PrintError(memoryFigure, memoryTarget, error);
    return;
  }
  // A ratio of two medians, not a median of ratios: 1.20 ms against 1.00 ms gives 1.20x, within
  // the 1.3x target.
  const double ratio = Median(packageStarts) / Median(staticStarts);
  PrintRow({startFigure,
            Fixed(ratio, 2) + "x (package " + Fixed(Median(packageStarts) * 1000, 2) +
                " ms, static " + Fixed(Median(staticStarts) * 1000, 2) + " ms, median of " +
                std::to_string(runs) + ")",
            startTarget, AtMost(ratio, kStartRatioTarget)});
  // Cold is compared with cold: the divisor is the evicted floor, not the static door used for the
  // warm ratio.
  const double coldRatio = Median(coldPackageStarts) / Median(coldFloorStarts);
  PrintRow({coldFigure,
            Fixed(coldRatio, 2) + "x (package " + Fixed(Median(coldPackageStarts) * 1000, 2) +
                " ms, static floor " + Fixed(Median(coldFloorStarts) * 1000, 2) +
                " ms, each stripped as installed and evicted before its start, median of " +
                std::to_string(runs) + ")",
            coldTarget, AtMost(coldRatio, kColdRatioTarget)});
  // The package's figure alone is judged; the static door's is printed for comparison.
  PrintRow({memoryFigure,
            Fixed(packagePss, 0) + " KiB (the static door: " + Fixed(staticPss, 0) + " KiB)",
            memoryTarget, AtMost(packagePss, kMemoryTargetKiB)});
}

}  // namespace bench
