// SPDX-License-Identifier: MIT
#include "bench/visit_start.h"

#include <sys/resource.h>

#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

// Measures the door against a static floor program that sends the same bytes: start times, warm
// and cold, and the memory and processor time of whole visits. Each of the two entry points first
// records the door's output up to the prompt, which gives the floor its text and the timed starts
// their finishing length. In a whole-visit round the door goes first, because the floor has to
// replay what the door answered to the 1. An error ends the rounds, and the rows then print it in
// place of figures.
constexpr double kStepSeconds = 5;
constexpr double kStartRatioTarget = 1.5;  // to the static floor
constexpr double kColdRatioTarget = 1.3;
constexpr double kVisitCpuRatioTarget = 1.5;
// In KiB, the unit of VmHWM: 1536, which Kib prints as 1.50 MiB.
constexpr double kMemoryTargetKiB = 1.5 * 1024;
// The line a whole visit types, key by key.
constexpr std::string_view kVisitLine = "A line for the wall, typed key by key.";

Launch CatLaunch(const std::string& directory, const std::string& file) {
  Launch launch;
  launch.argv = {"/bin/cat", file};
  launch.directory = directory;
  // On a cooked terminal each "\n" would go out as "\r\n", and the expected number of bytes would
  // be reached before the whole file had been sent.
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
  // Copied before HangUp, so that whatever the door sends while it ends is not part of what later
  // starts must deliver.
  std::string bytes = visit->caller().bytes();
  visit->HangUp(kStepSeconds);
  return bytes;
}

// Takes KiB and prints MiB, so 1536 becomes "1.50 MiB".
std::string Kib(double kib) {
  return Fixed(kib / 1024, 2) + " MiB";
}

}  // namespace

namespace {

// Seconds, one sample per round in each list; the same index in all five means the same round.
struct StartRuns {
  std::vector<double> door, floor, cat, coldDoor, coldFloor;
};

}  // namespace

// `runs` rounds of five starts each: door, floor and cat warm, then door and floor cold. The
// door's ratio to the floor is judged; cat is printed as a yardstick.
void RunVisitStartFigures(int runs) {
  const std::string figure = "visit start: exec to the last byte of the prompt";
  const std::string coldFigure = "visit start, the program not in the page cache";
  const std::string target = "<= " + Fixed(kStartRatioTarget, 1) + "x the static floor";
  const std::string coldTarget = "<= " + Fixed(kColdRatioTarget, 1) + "x the static floor";
  const std::string directory = MakeScratchDirectory("natter-start-");
  std::string error;
  if (!WriteNodeFiles(directory, {}) || !WriteFullWall(directory + "/CONVERS.TXT")) {
    error = "cannot write the node files";
  }
  const std::string transcript = error.empty() ? Transcript(directory, error) : "";
  // A zero byte ends a C string, so text handed on that way would be cut short there and the floor
  // would send fewer bytes than the starts wait for.
  if (error.empty() && transcript.find('\0') != std::string::npos) error = "a zero byte in the prompt";
  // The file is for cat, which delivers the same transcript as the door and the floor but reads it
  // from disk.
  WriteFile(directory + "/prompt.bin", transcript);
  // The cold starts are of the programs as installed, without symbols.
  const std::string coldDoor = StrippedCopy(NatterProgram(), directory);
  const std::string coldFloor = StrippedCopy(FloorProgram("prompt"), directory);
  StartRuns t;
  // They are started in turn, so that whatever else the machine does falls
  // on all of them alike; the cold ones after their files left the cache.
  for (int r = 0; r < runs && error.empty(); ++r) {
    const Started doorRun = TimeToBytes(DoorLaunch(NatterProgram(), directory), transcript.size(), true);
    const Started floorRun =
        TimeToBytes(FloorLaunch(directory, "prompt", {transcript}), transcript.size(), true);
    const Started catRun =
        TimeToBytes(CatLaunch(directory, "prompt.bin"), transcript.size(), false);
    // Needed in every round, since each cold start brings the file back into the cache.
    EvictFromCache(coldDoor);
    const Started coldDoorRun = TimeToBytes(DoorLaunch(coldDoor, directory), transcript.size(), true);
    EvictFromCache(coldFloor);
    Launch coldFloorLaunch = FloorLaunch(directory, "prompt", {transcript});
    coldFloorLaunch.argv.front() = coldFloor;
    const Started coldFloorRun = TimeToBytes(coldFloorLaunch, transcript.size(), true);
    // The earliest failure in starting order is the one reported.
    for (const Started* run : {&doorRun, &floorRun, &catRun, &coldDoorRun, &coldFloorRun}) {
      if (error.empty()) error = run->error;
    }
    t.door.push_back(doorRun.seconds);
    t.floor.push_back(floorRun.seconds);
    t.cat.push_back(catRun.seconds);
    t.coldDoor.push_back(coldDoorRun.seconds);
    t.coldFloor.push_back(coldFloorRun.seconds);
  }
  RemoveTree(directory);
  if (!error.empty()) {
    PrintError(figure, target, error);
    PrintError(coldFigure, coldTarget, error);
    return;
  }
  // Samples are in seconds: a median of 0.00184 prints as 1.84.
  const auto ms = [](const std::vector<double>& samples) { return Fixed(Median(samples) * 1000, 2); };
  const double ratio = Median(t.door) / Median(t.floor);
  PrintRow({figure,
            Fixed(ratio, 2) + "x (door " + ms(t.door) + " ms, floor " + ms(t.floor) + " ms, cat " +
                ms(t.cat) + " ms = " + Fixed(Median(t.door) / Median(t.cat), 2) + "x; " +
                std::to_string(transcript.size()) + " bytes, median of " + std::to_string(runs) +
                ")",
            target, AtMost(ratio, kStartRatioTarget)});
  // Both sides are stripped and evicted alike, so the ratio shows what the door's own size and
  // reads add to a cold start.
  const double coldRatio = Median(t.coldDoor) / Median(t.coldFloor);
  PrintRow({coldFigure,
            Fixed(coldRatio, 2) + "x (door " + ms(t.coldDoor) + " ms, floor " + ms(t.coldFloor) +
                " ms, each stripped as installed and evicted before its start, median of " +
                std::to_string(runs) + ")",
            coldTarget, AtMost(coldRatio, kColdRatioTarget)});
}

namespace {

// `error` has to stay the first member: FloorWholeVisit returns {"fork failed"}, which sets it by
// position and leaves the numbers at zero.
struct VisitRun {
  std::string error;
  double cpuSeconds = 0;  // user and system time of the whole visit
  long peakKiB = 0;       // VmHWM once the line is typed, before Enter
  long maxRssKiB = 0;     // ru_maxrss at the end
};

// A whole visit of the door: the prompt, 1, the line typed key by key, Enter.
// `choose` gets the bytes that answered the 1.
VisitRun DoorWholeVisit(const std::string& directory, std::string& choose) {
  VisitRun run;
  std::unique_ptr<DoorVisit> visit = DoorVisit::Start(directory, CallerLine::kStandardIo, run.error);
  if (!visit) return run;
  if (!visit->WaitForPrompt(kStepSeconds)) run.error = "no action prompt";
  // Marks the end of the prompt in the stream. With 900 bytes before the 1 and 1040 once the input
  // bar is there, `choose` becomes the last 140; after a failure it may be empty or cut short.
  const std::size_t mark = visit->caller().size();
  if (run.error.empty() && !visit->ChooseSay(kStepSeconds)) run.error = "no input bar";
  choose = visit->caller().bytes().substr(mark);
  for (char key : kVisitLine) {
    if (run.error.empty() && !visit->TypeKey(key, kStepSeconds)) run.error = "no echo";
  }
  // Read while the door is still alive at its input bar, because a process that has ended no
  // longer has a VmHWM to read. Enter must therefore come after this line.
  run.peakKiB = visit->child().PeakResidentKiB();
  visit->caller().Send("\r");
  if (!visit->child().WaitExit(kStepSeconds) || !visit->child().exitedZero()) {
    if (run.error.empty()) run.error = "the visit did not end by itself";
  }
  // Taken after WaitExit, as the processor time of the whole visit is complete when the process
  // has ended.
  run.cpuSeconds = CpuSeconds(visit->child().usage());
  run.maxRssKiB = visit->child().usage().ru_maxrss;
  return run;
}

// The same visit of the visit floor, which answers with the same bytes.
VisitRun FloorWholeVisit(const std::string& directory, const std::string& prompt,
                         const std::string& choose) {
  VisitRun run;
  const std::size_t promptBytes = prompt.size();
  // The floor has no DoorVisit to drive it, so the terminal, the stream and the child are set up
  // by hand. The terminal is declared before the child and so outlives it, and `launch` points to
  // it.
  Pty pty;
  PtyStream stream(pty.master());
  Launch launch = FloorLaunch(directory, "visit", {prompt, choose});
  launch.terminal = &pty;
  const std::vector<PtyStream*> streams = {&stream};
  std::optional<Child> child = Child::Start(launch);
  if (!child) return {"fork failed"};
  // Waits for a number of bytes rather than for some text, as the floor's prompt is the very
  // string it was given.
  if (!PumpUntil(streams, [&] { return stream.size() >= promptBytes; }, kStepSeconds)) {
    run.error = "no prompt from the floor";
  }
  const auto type = [&](std::string_view key) {
    // The position is taken before the key is sent, so that a cursor block drawn for an earlier
    // key cannot pass for this one's echo. Waiting for each echo also keeps the floor at the
    // door's pace, one key at a time, which the processor times need to be comparable.
    const std::size_t from = stream.size();
    stream.Send(key);
    if (WaitFor(streams, stream, kCursorBlock, from, kStepSeconds) == std::string::npos) {
      run.error = "no echo from the floor";
    }
  };
  if (run.error.empty()) type("1");
  for (char key : kVisitLine) {
    if (run.error.empty()) type(std::string_view(&key, 1));
  }
  run.peakKiB = child->PeakResidentKiB();
  stream.Send("\r");
  if (!child->WaitExit(kStepSeconds) && run.error.empty()) run.error = "the floor did not end";
  run.cpuSeconds = CpuSeconds(child->usage());
  run.maxRssKiB = child->usage().ru_maxrss;
  return run;
}

}  // namespace

void RunMemoryFigures(int runs) {
  const std::string memoryFigure = "memory: peak RSS of the door over a visit";
  const std::string memoryTarget = "<= " + Kib(kMemoryTargetKiB);
  // The 38 is the length of kVisitLine written out by hand; a change to that line has to change
  // this text too.
  const std::string cpuFigure = "whole visit (1, 38 keys, Enter): processor time";
  const std::string cpuTarget = "<= " + Fixed(kVisitCpuRatioTarget, 1) + "x the floor";
  const std::string directory = MakeScratchDirectory("natter-memory-");
  std::vector<double> doorPeak;
  std::vector<double> doorMaxRss;
  std::vector<double> floorPeak;
  std::vector<double> doorCpu;
  std::vector<double> floorCpu;
  std::string error;
  // A wall of eight entries, as a busy board has.
  if (!WriteNodeFiles(directory, {}) || !WriteFullWall(directory + "/CONVERS.TXT")) {
    error = "cannot write the node files";
  }
  // Recorded once for all rounds, while the answer to the 1 is taken anew from the door in each
  // round.
  const std::string prompt = error.empty() ? Transcript(directory, error) : "";
  for (int r = 0; r < runs && error.empty(); ++r) {
    std::string choose;
    const VisitRun door = DoorWholeVisit(directory, choose);
    if (door.error.empty() && (prompt + choose).find('\0') != std::string::npos) {
      error = "a zero byte in the door's answers";
    }
    const VisitRun floor = FloorWholeVisit(directory, prompt, choose);
    error = door.error.empty() ? floor.error : door.error;
    doorPeak.push_back(static_cast<double>(door.peakKiB));
    doorMaxRss.push_back(static_cast<double>(door.maxRssKiB));
    floorPeak.push_back(static_cast<double>(floor.peakKiB));
    doorCpu.push_back(door.cpuSeconds);
    floorCpu.push_back(floor.cpuSeconds);
  }
  RemoveTree(directory);
  if (!error.empty()) {
    PrintError(memoryFigure, memoryTarget, error);
    PrintError(cpuFigure, cpuTarget, error);
    return;
  }
  // VmHWM is judged because it starts afresh at exec. ru_maxrss also remembers the pages the child
  // had from the harness before exec, so it is printed beside it and not held to the target.
  const double peak = Median(doorPeak);
  PrintRow({memoryFigure,
            Kib(peak) + " VmHWM (static floor " + Kib(Median(floorPeak)) +
                ", " + Fixed(peak / Median(floorPeak), 2) + "x; ru_maxrss with the harness's "
                "forked pages " + Kib(Median(doorMaxRss)) + ")",
            memoryTarget, AtMost(peak, kMemoryTargetKiB)});
  // User and system time together: 3.00 ms for the door against 2.40 ms for the floor gives 1.25x,
  // within the 1.5x target.
  const double ratio = Median(doorCpu) / Median(floorCpu);
  PrintRow({cpuFigure,
            Fixed(ratio, 2) + "x (door " + Fixed(Median(doorCpu) * 1000, 2) + " ms, floor " +
                Fixed(Median(floorCpu) * 1000, 2) + " ms, median of " + std::to_string(runs) +
                ")",
            cpuTarget, AtMost(ratio, kVisitCpuRatioTarget)});
}

}  // namespace bench
