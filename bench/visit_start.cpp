#include "bench/visit_start.h"

#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

constexpr double kStepSeconds = 5;
constexpr double kStartRatioTarget = 3;
constexpr double kMemoryTargetKiB = 4 * 1024;

struct Started {
  std::string error;
  double seconds = 0;
  long peakKiB = 0;  // ru_maxrss
};

// From just before the fork to the moment `expected` bytes have arrived.
Started TimeToBytes(const Launch& base, std::size_t expected, bool hangUpAfter) {
  Started result;
  Pty pty;
  PtyStream stream(pty.master());
  Launch launch = base;
  launch.terminal = &pty;
  const std::vector<PtyStream*> streams = {&stream};
  const double start = Now();
  std::optional<Child> child = Child::Start(launch);
  if (!child) return {"fork failed"};
  const bool arrived = PumpUntil(
      streams, [&] { return stream.size() >= expected || stream.closed(); }, kStepSeconds);
  result.seconds = Now() - start;
  if (!arrived || stream.size() < expected) result.error = "the bytes did not all come";
  if (hangUpAfter) pty.CloseMaster();
  if (!child->WaitExit(kStepSeconds)) {
    child->Kill();
    if (result.error.empty()) result.error = "did not end";
  }
  result.peakKiB = child->usage().ru_maxrss;
  return result;
}

Launch DoorLaunch(const std::string& directory) {
  Launch launch;
  launch.argv = {NatterProgram(), "N0"};
  launch.directory = directory;
  launch.errorFile = directory + "/door.err";
  return launch;
}

Launch CatLaunch(const std::string& directory, const std::string& file) {
  Launch launch;
  launch.argv = {"/bin/cat", file};
  launch.directory = directory;
  launch.rawTerminal = true;  // as the door makes it: bytes go out as they are
  return launch;
}

// A first visit up to the prompt: what every later start must deliver.
std::string Transcript(const std::string& directory, std::string& error) {
  std::unique_ptr<DoorVisit> visit = DoorVisit::Start(directory, CallerLine::kStandardIo, error);
  if (!visit) return {};
  if (!visit->WaitForPrompt(kStepSeconds)) {
    error = "no action prompt";
    return {};
  }
  std::string bytes = visit->caller().bytes();
  visit->HangUp(kStepSeconds);
  return bytes;
}

std::string Kib(double kib) {
  return Fixed(kib / 1024, 2) + " MiB";
}

}  // namespace

void RunVisitStartFigures(int runs) {
  const std::string figure = "visit start: exec to the last byte of the prompt";
  const std::string target = "<= " + Fixed(kStartRatioTarget, 0) + "x cat of the same bytes";
  const std::string directory = MakeScratchDirectory("natter-start-");
  std::string error;
  if (!WriteNodeFiles(directory, {}) || !WriteFullWall(directory + "/CONVERS.TXT")) {
    error = "cannot write the node files";
  }
  const std::string transcript = error.empty() ? Transcript(directory, error) : "";
  WriteFile(directory + "/prompt.bin", transcript);
  std::vector<double> door;
  std::vector<double> cat;
  for (int r = 0; r < runs && error.empty(); ++r) {
    const Started doorRun = TimeToBytes(DoorLaunch(directory), transcript.size(), true);
    const Started catRun =
        TimeToBytes(CatLaunch(directory, "prompt.bin"), transcript.size(), false);
    error = doorRun.error.empty() ? catRun.error : doorRun.error;
    door.push_back(doorRun.seconds);
    cat.push_back(catRun.seconds);
  }
  RemoveTree(directory);
  if (!error.empty()) {
    PrintError(figure, target, error);
    return;
  }
  const double ratio = Median(door) / Median(cat);
  PrintRow({figure,
            Fixed(ratio, 2) + "x (door " + Fixed(Median(door) * 1000, 2) + " ms, cat " +
                Fixed(Median(cat) * 1000, 2) + " ms, " + std::to_string(transcript.size()) +
                " bytes, median of " + std::to_string(runs) + ")",
            target, AtMost(ratio, kStartRatioTarget)});
}

void RunMemoryFigures(int runs) {
  const std::string figure = "memory: peak RSS of the door over a visit";
  const std::string target = "<= " + Kib(kMemoryTargetKiB);
  const std::string directory = MakeScratchDirectory("natter-memory-");
  std::vector<double> door;
  std::vector<double> highWater;
  std::vector<double> cat;
  std::string error;
  for (int r = 0; r < runs && error.empty(); ++r) {
    std::unique_ptr<DoorVisit> visit = DoorVisit::Start(directory, CallerLine::kStandardIo, error);
    if (!visit) break;
    if (!visit->WaitForPrompt(kStepSeconds) || !visit->ChooseSay(kStepSeconds)) {
      error = "no input bar";
      break;
    }
    for (char key : std::string("A line for the wall, typed key by key.")) {
      if (!visit->TypeKey(key, kStepSeconds)) error = "no echo";
    }
    highWater.push_back(static_cast<double>(visit->child().PeakResidentKiB()));
    visit->caller().Send("\r");
    if (!visit->child().WaitExit(kStepSeconds) || !visit->child().exitedZero()) {
      error = "the visit did not end by itself";
    }
    door.push_back(static_cast<double>(visit->child().usage().ru_maxrss));
    WriteFile(directory + "/tiny.txt", "x");
    cat.push_back(
        static_cast<double>(TimeToBytes(CatLaunch(directory, "tiny.txt"), 1, false).peakKiB));
  }
  RemoveTree(directory);
  if (!error.empty()) {
    PrintError(figure, target, error);
    return;
  }
  const double peak = Median(door);
  PrintRow({figure,
            Kib(peak) + " (VmHWM before Enter " + Kib(Median(highWater)) +
                "; cat started the same way " + Kib(Median(cat)) + ")",
            target, AtMost(peak, kMemoryTargetKiB)});
}

}  // namespace bench
