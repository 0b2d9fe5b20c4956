// SPDX-License-Identifier: MIT
#include "bench/idle_cpu.h"

#include <algorithm>
#include <array>
#include <regex>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

constexpr double kStepSeconds = 5;       // the longest a single step of a visit may take
constexpr double kKeyInterval = 0.2;     // a slow typist: five keys a second
constexpr double kBurstGap = 0.02;       // output further apart than this is a new burst
constexpr double kCpuTargetMs = 50;      // per 10 s
constexpr double kSetupCorePercent = 1;  // of one core
constexpr double kSetupFloorRatio = 1.2;  // to a plain writer of the marker's steps

bool InChat(DoorPlace place) {
  return place == DoorPlace::kChat || place == DoorPlace::kChatTyping;
}

bool Typing(DoorPlace place) {
  return place == DoorPlace::kInputBarTyping || place == DoorPlace::kChatTyping;
}

// Brings the visit to the place where it is measured.
std::string Reach(DoorVisit& visit, DoorPlace place) {
  if (!visit.WaitForPrompt(kStepSeconds)) return "no action prompt";
  if (InChat(place)) return visit.StartChat(kStepSeconds) ? "" : "no chat banner";
  if (place == DoorPlace::kActionPrompt) return "";
  if (!visit.ChooseSay(kStepSeconds)) return "no input bar";
  for (char key : std::string("hello")) {
    if (!visit.TypeKey(key, kStepSeconds)) return "no echo";
  }
  visit.Idle(0.1);
  return "";
}

// A key every 200 ms, a letter and a backspace in turn, so the line never
// fills and every key is echoed.
bool TypeSlowly(DoorVisit& visit, double seconds) {
  const double start = Now();
  for (int k = 1; start + k * kKeyInterval < start + seconds; ++k) {
    visit.Idle(start + k * kKeyInterval - Now());
    if (!visit.TypeKey(k % 2 == 1 ? 'a' : '\b', kStepSeconds)) return false;
  }
  visit.Idle(start + seconds - Now());
  return true;
}

std::string PlaceName(DoorPlace place) {
  switch (place) {
    case DoorPlace::kActionPrompt:
      return "door CPU, waiting at the action prompt";
    case DoorPlace::kInputBar:
      return "door CPU, waiting in the input bar";
    case DoorPlace::kInputBarTyping:
      return "door CPU, input bar, caller types 5 keys/s";
    case DoorPlace::kChat:
      return "door CPU, sysop chat, nobody types";
    case DoorPlace::kChatTyping:
      return "door CPU, sysop chat, caller types 5 keys/s";
  }
  return "";
}

// Counts the moments of output and those among them that set no colour.
void CountBursts(const PtyStream& stream, SetupIdle& result) {
  static const std::regex kColour("\x1b\\[[0-9;]*m");
  const std::vector<Chunk>& chunks = stream.chunks();
  std::size_t i = 0;
  while (i < chunks.size()) {
    std::size_t end = i + 1;
    while (end < chunks.size() && chunks[end].time - chunks[end - 1].time <= kBurstGap) ++end;
    const std::size_t from = chunks[i].offset;
    const std::size_t to = chunks[end - 1].offset + chunks[end - 1].size;
    const std::string burst = stream.bytes().substr(from, to - from);
    ++result.bursts;
    if (!std::regex_search(burst, kColour)) ++result.burstsWithoutColour;
    result.bytes += burst.size();
    i = end;
  }
}

}  // namespace

DoorIdle MeasureDoorIdle(DoorPlace place, double seconds) {
  DoorIdle result;
  const std::string directory = MakeScratchDirectory("natter-idle-");
  {
    const CallerLine line = InChat(place) ? CallerLine::kComLink : CallerLine::kStandardIo;
    std::unique_ptr<DoorVisit> visit = DoorVisit::Start(directory, line, result.error);
    if (visit) result.error = Reach(*visit, place);
    if (visit && result.error.empty()) {
      const double cpuBefore = visit->child().CpuSeconds();
      const long switchesBefore = visit->child().ContextSwitches();
      const double start = Now();
      if (Typing(place)) {
        if (!TypeSlowly(*visit, seconds)) result.error = "an echo did not come";
      } else {
        visit->Idle(seconds);
      }
      result.cpuSeconds = visit->child().CpuSeconds() - cpuBefore;
      result.wakeups = visit->child().ContextSwitches() - switchesBefore;
      result.seconds = Now() - start;
      if (!visit->child().running() || visit->caller().closed()) result.error = "the door ended";
    }
  }
  RemoveTree(directory);
  return result;
}

namespace {

// The setup utility on `pty`, in `directory`; libtermkey asks terminfo for
// the sysop's terminal.
Launch SetupLaunch(const std::string& directory, Pty& pty) {
  Launch launch;
  launch.argv = {SetupProgram()};
  launch.directory = directory;
  launch.terminal = &pty;
  launch.environment = {"TERM=xterm"};
  return launch;
}

}  // namespace

SetupIdle MeasureSetupIdle(double seconds) {
  SetupIdle result;
  const std::string directory = MakeScratchDirectory("natter-setup-");
  Pty pty;
  PtyStream stream(pty.master());
  const Launch launch = SetupLaunch(directory, pty);
  std::optional<Child> child = Child::Start(launch);
  const std::vector<PtyStream*> streams = {&stream};
  if (!child) {
    result.error = "fork failed";
  } else if (WaitFor(streams, stream, "Configuration Menu", 0, kStepSeconds) == std::string::npos) {
    result.error = "no menu";
  } else {
    DrainFor(streams, 0.3);
    const double cpuBefore = child->CpuSeconds();
    const double start = Now();
    stream.RecordChunks(true);
    DrainFor(streams, seconds);
    stream.RecordChunks(false);
    result.cpuSeconds = child->CpuSeconds() - cpuBefore;
    result.seconds = Now() - start;
    CountBursts(stream, result);
    stream.Send("\x1b");  // Esc leaves the menu and the utility
    if (!child->WaitExit(kStepSeconds)) child->Kill();
  }
  RemoveTree(directory);
  return result;
}

namespace {

// One round of the setup utility at its menu beside its floor, a program
// that writes a marker step ten times a second and sleeps between, and
// beside a copy of the floor (a file of its own) that stands where the
// utility stands: all three run for the same `seconds`, each read by a
// thread of its own. The floor starts before both or after both, and the
// copy before or after the utility, the four orders in turn from round to
// round. A waking program's cost moves by a third with where it and its
// reader land and with what else the machine does; measured side by side,
// all three meet the same, and the copy against the floor is the harness's
// own error.
struct SideBySide {
  std::string error;
  double setupSeconds = 0;  // processor time of each over the round
  double floorSeconds = 0;
  double copySeconds = 0;
  double seconds = 0;
};

SideBySide SetupBesideFloor(double seconds, bool floorFirst, bool copyFirst,
                            const std::string& copy) {
  SideBySide result;
  const std::string directory = MakeScratchDirectory("natter-beside-");
  Pty setupPty;
  PtyStream setupStream(setupPty.master());
  Pty floorPty;
  PtyStream floorStream(floorPty.master());
  Pty copyPty;
  PtyStream copyStream(copyPty.master());
  const Launch setupLaunch = SetupLaunch(directory, setupPty);
  Launch floorLaunch;
  floorLaunch.argv = {FloorProgram("marker")};
  floorLaunch.terminal = &floorPty;
  Launch copyLaunch;
  copyLaunch.argv = {copy};
  copyLaunch.terminal = &copyPty;
  std::optional<Child> setup;
  std::optional<Child> floor;
  std::optional<Child> twin;
  if (floorFirst) floor = Child::Start(floorLaunch);
  if (copyFirst) twin = Child::Start(copyLaunch);
  setup = Child::Start(setupLaunch);
  if (!copyFirst) twin = Child::Start(copyLaunch);
  if (!floorFirst) floor = Child::Start(floorLaunch);
  const std::vector<PtyStream*> all = {&setupStream, &floorStream, &copyStream};
  if (!setup || !floor || !twin) {
    result.error = "fork failed";
  } else if (WaitFor(all, setupStream, "Configuration Menu", 0, kStepSeconds) ==
             std::string::npos) {
    result.error = "no menu";
  } else {
    DrainFor(all, 0.3);
    const double setupBefore = setup->CpuSeconds();
    const double floorBefore = floor->CpuSeconds();
    const double copyBefore = twin->CpuSeconds();
    const double start = Now();
    std::vector<std::thread> readers;
    for (PtyStream* stream : all)
      readers.emplace_back([stream, seconds] { DrainFor({stream}, seconds); });
    for (std::thread& reader : readers) reader.join();
    result.setupSeconds = setup->CpuSeconds() - setupBefore;
    result.floorSeconds = floor->CpuSeconds() - floorBefore;
    result.copySeconds = twin->CpuSeconds() - copyBefore;
    result.seconds = Now() - start;
    if (result.floorSeconds <= 0) result.error = "the marker floor did not run";
  }
  if (setup) {
    setupStream.Send("\x1b");  // Esc leaves the menu and the utility
    if (!setup->WaitExit(kStepSeconds)) setup->Kill();
  }
  if (floor) floor->Kill();
  if (twin) twin->Kill();
  RemoveTree(directory);
  return result;
}

}  // namespace

void RunIdleFigures(double seconds, int runs, int besideRounds, double besideSeconds) {
  constexpr std::array<DoorPlace, 5> kPlaces = {DoorPlace::kActionPrompt, DoorPlace::kInputBar,
                                                DoorPlace::kInputBarTyping, DoorPlace::kChat,
                                                DoorPlace::kChatTyping};
  const auto count = static_cast<std::size_t>(runs);
  std::vector<std::vector<DoorIdle>> door(kPlaces.size(), std::vector<DoorIdle>(count));
  std::vector<SetupIdle> setup(count);
  std::vector<std::thread> threads;
  for (std::size_t p = 0; p < kPlaces.size(); ++p) {
    for (int r = 0; r < runs; ++r) {
      threads.emplace_back([&, p, r] {
        door[p][static_cast<std::size_t>(r)] = MeasureDoorIdle(kPlaces[p], seconds);
      });
    }
  }
  for (int r = 0; r < runs; ++r) {
    threads.emplace_back(
        [&, r] { setup[static_cast<std::size_t>(r)] = MeasureSetupIdle(seconds); });
  }
  for (std::thread& thread : threads) thread.join();
  // Then the utility beside its floor, round after round, with nothing else
  // of the harness running.
  const std::string copyDirectory = MakeScratchDirectory("natter-marker-");
  const std::string copy = ProgramCopy(FloorProgram("marker"), copyDirectory, "marker_floor_copy");
  std::vector<SideBySide> beside;
  for (int round = 0; round < besideRounds && !copy.empty(); ++round) {
    beside.push_back(SetupBesideFloor(besideSeconds, round % 2 == 1, round / 2 % 2 == 1, copy));
  }
  RemoveTree(copyDirectory);

  const std::string doorTarget = "<= " + Fixed(kCpuTargetMs, 0) + " ms per 10 s";
  for (std::size_t p = 0; p < kPlaces.size(); ++p) {
    std::vector<double> perTen;
    std::vector<double> wakeups;
    std::string error;
    for (const DoorIdle& run : door[p]) {
      if (!run.error.empty()) error = run.error;
      if (!run.error.empty()) continue;
      perTen.push_back(run.cpuSeconds * 1000 * 10 / run.seconds);
      wakeups.push_back(static_cast<double>(run.wakeups) * 10 / run.seconds);
    }
    if (!error.empty()) {
      PrintError(PlaceName(kPlaces[p]), doorTarget, error);
      continue;
    }
    const double median = Median(perTen);
    PrintRow({PlaceName(kPlaces[p]),
              Fixed(median, 2) + " ms per 10 s, " + Fixed(Median(wakeups), 0) +
                  " wakeups (median of " + std::to_string(runs) + ")",
              doorTarget, AtMost(median, kCpuTargetMs)});
  }

  std::vector<double> percent;
  std::vector<double> bytes;
  std::vector<double> bursts;
  int withoutColour = 0;
  std::string error;
  for (const SetupIdle& run : setup) {
    if (!run.error.empty()) {
      error = run.error;
      continue;
    }
    percent.push_back(run.cpuSeconds / run.seconds * 100);
    bytes.push_back(static_cast<double>(run.bytes) * 10 / run.seconds);
    bursts.push_back(run.bursts * 10 / run.seconds);
    withoutColour += run.burstsWithoutColour;
  }
  std::vector<double> ratios;
  std::vector<double> selfRatios;
  std::vector<double> floorPercent;
  for (const SideBySide& round : beside) {
    if (!round.error.empty()) {
      if (error.empty()) error = round.error;
      continue;
    }
    ratios.push_back(round.setupSeconds / round.floorSeconds);
    selfRatios.push_back(round.copySeconds / round.floorSeconds);
    floorPercent.push_back(round.floorSeconds / round.seconds * 100);
  }
  if (copy.empty() && error.empty()) error = "the marker floor could not be copied";
  if (ratios.empty() && error.empty()) error = "no round beside the floor";
  const std::string cpuTarget = "<= " + Fixed(kSetupCorePercent, 0) + "% of a core";
  const std::string floorFigure = "setup utility CPU, idle at the menu, to the floor";
  const std::string floorTarget = "<= " + Fixed(kSetupFloorRatio, 1) + "x a plain 10 Hz writer";
  const std::string selfFigure = "self-check of the setup figure: a copy of the writer to it";
  const std::string selfTarget = Fixed(kSelfCheckLow, 2) + "-" + Fixed(kSelfCheckHigh, 2) + "x";
  const std::string outputTarget = "output only when the marker's colour changes";
  if (!error.empty()) {
    PrintError("setup utility CPU, idle at the menu", cpuTarget, error);
    PrintError(floorFigure, floorTarget, error);
    PrintError(selfFigure, selfTarget, error);
    PrintError("setup utility output, idle at the menu", outputTarget, error);
    return;
  }
  const double cpu = Median(percent);
  PrintRow({"setup utility CPU, idle at the menu", Fixed(cpu, 3) + "% of a core", cpuTarget,
            AtMost(cpu, kSetupCorePercent)});
  const double ratio = Median(ratios);
  PrintRow({floorFigure,
            Fixed(ratio, 2) + "x (median of " + std::to_string(ratios.size()) + " rounds of " +
                Fixed(besideSeconds, 1) + " s side by side, " +
                Fixed(*std::min_element(ratios.begin(), ratios.end()), 2) + "-" +
                Fixed(*std::max_element(ratios.begin(), ratios.end()), 2) +
                "x; the writer: " + Fixed(Median(floorPercent), 3) + "% of a core)",
            floorTarget, AtMost(ratio, kSetupFloorRatio)});
  const double self = Median(selfRatios);
  PrintRow({selfFigure,
            Fixed(self, 2) + "x (median of the same rounds, " +
                Fixed(*std::min_element(selfRatios.begin(), selfRatios.end()), 2) + "-" +
                Fixed(*std::max_element(selfRatios.begin(), selfRatios.end()), 2) + "x)",
            selfTarget, Within(self, kSelfCheckLow, kSelfCheckHigh)});
  // The marker steps colour every tenth of a second: about 100 bursts in 10 s.
  PrintRow({"setup utility output, idle at the menu",
            Fixed(Median(bytes), 0) + " bytes in " + Fixed(Median(bursts), 0) +
                " bursts per 10 s; " + std::to_string(withoutColour) +
                " bursts without a colour change",
            outputTarget, withoutColour == 0 ? Verdict::kPass : Verdict::kFail});
}

}  // namespace bench
