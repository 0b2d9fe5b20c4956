// SPDX-License-Identifier: MIT
#include "bench/echo_latency.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_cpu.h"
#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

constexpr double kStepSeconds = 5;
constexpr double kMedianRatioTarget = 1.15;  // to the echo floor
constexpr double kTailRatioTarget = 1.3;
// A caller whose keys come at the speed of a 24,000 bit/s line, in tenths of
// a second: the door must cost no more than the floor that echoes the same.
constexpr double kSlowLineCharsPerSecond = 2400;
constexpr double kSlowLineRatioTarget = 1.2;
constexpr double kSlowLineSeconds = 10;

struct Latencies {
  std::string error;
  std::vector<double> seconds;
};

// A program that sends each byte straight back on a raw pty: the echo floor
// (one read and one write a key), or cat as a second reference.
class EchoProgram {
 public:
  explicit EchoProgram(const std::string& program) : program_(program), stream_(pty_.master()) {
    Launch launch;
    launch.argv = {program};
    launch.terminal = &pty_;
    launch.rawTerminal = true;
    child_ = Child::Start(launch);
    if (!child_) result.error = "fork failed";
    DrainFor({&stream_}, 0.1);
  }
  void Type(char key) {
    if (!result.error.empty()) return;
    const std::string bytes(1, key);
    const std::size_t from = stream_.size();
    const double sent = Now();
    stream_.Send(bytes);
    if (WaitFor({&stream_}, stream_, bytes, from, kStepSeconds) == std::string::npos) {
      result.error = program_ + " did not echo";
      return;
    }
    result.seconds.push_back(Now() - sent);
  }
  Latencies result;

 private:
  std::string program_;
  Pty pty_;
  PtyStream stream_;
  std::optional<Child> child_;
};

// The door in its input bar, the floor and cat, each key typed to the three
// in turn, so that whatever else the machine does falls on all of them.
struct EchoRun {
  Latencies door;
  Latencies floor;
  Latencies cat;
};

EchoRun Echoes(int keys) {
  EchoRun run;
  const std::string directory = MakeScratchDirectory("natter-echo-");
  {
    std::unique_ptr<DoorVisit> visit =
        DoorVisit::Start(directory, CallerLine::kStandardIo, run.door.error);
    if (visit && !visit->WaitForPrompt(kStepSeconds)) run.door.error = "no action prompt";
    if (visit && run.door.error.empty() && !visit->ChooseSay(kStepSeconds)) {
      run.door.error = "no input bar";
    }
    EchoProgram floor(FloorProgram("echo"));
    EchoProgram cat("/bin/cat");
    for (int k = 0; visit && run.door.error.empty() && k < keys; ++k) {
      // A letter and a backspace in turn, so the bar never fills.
      const char key = k % 2 == 0 ? 'a' : '\b';
      const std::optional<double> latency = visit->TypeKey(key, kStepSeconds);
      if (!latency) run.door.error = "no echo for key " + std::to_string(k);
      if (latency) run.door.seconds.push_back(*latency);
      floor.Type(key == 'a' ? 'a' : 'b');
      cat.Type(key == 'a' ? 'a' : 'b');
    }
    run.floor = floor.result;
    run.cat = cat.result;
  }
  RemoveTree(directory);
  return run;
}

struct Typist {
  Child* child;
  PtyStream* stream;
};

// Sends keys at the slow line's pace to the door and the floor at once, for
// `seconds` (a letter and a backspace in turn, so the bar never fills and
// every key is echoed), and reads their echoes; the processor seconds each
// spent meanwhile, in the order given. Each tick's keys go to one first and
// then the other in turn.
std::vector<double> CpuAtLinePace(const std::vector<Typist>& typists, double seconds) {
  constexpr double kTick = 0.01;
  const auto perTick = static_cast<std::size_t>(kSlowLineCharsPerSecond * kTick);
  std::string keys;
  for (std::size_t k = 0; k < perTick; ++k) keys += k % 2 == 0 ? 'a' : '\b';
  std::vector<PtyStream*> streams;
  std::vector<double> cpu;
  for (const Typist& typist : typists) {
    streams.push_back(typist.stream);
    cpu.push_back(-typist.child->CpuSeconds());
  }
  const double start = Now();
  for (int tick = 1; start + tick * kTick < start + seconds; ++tick) {
    for (std::size_t i = 0; i < typists.size(); ++i) {
      typists[(i + static_cast<std::size_t>(tick)) % typists.size()].stream->Send(keys);
    }
    DrainFor(streams, start + tick * kTick - Now());
  }
  DrainFor(streams, 0.05);
  for (std::size_t i = 0; i < typists.size(); ++i) cpu[i] += typists[i].child->CpuSeconds();
  return cpu;
}

struct SlowLine {
  std::string error;
  std::vector<double> ratios;      // the door to the floor, one per round
  std::vector<double> selfRatios;  // a copy of the floor to the floor, one per round
  double door = 0;                 // processor seconds over all rounds
  double floor = 0;                // beside the door
};

// An echo floor on a raw pty of its own: `program` is the floor or a copy.
struct EchoFloor {
  Pty pty;
  PtyStream stream{pty.master()};
  std::optional<Child> child;
  explicit EchoFloor(const std::string& program) {
    Launch launch;
    launch.argv = {program};
    launch.terminal = &pty;
    launch.rawTerminal = true;
    child = Child::Start(launch);
  }
};

// The door in its input bar and the echo floor, both on the same processor,
// typed to together in rounds of a second. Each round also types to a copy
// of the floor (a file of its own, on the same processor) beside the floor
// in the same way, with the copy where the door stands: what that pair
// reads is the harness's own error. Which pair goes first alternates from
// round to round.
SlowLine SlowLineCpu(double seconds) {
  SlowLine result;
  const std::string directory = MakeScratchDirectory("natter-slow-");
  const int cpu = QuietestCpu();
  {
    std::unique_ptr<DoorVisit> visit =
        DoorVisit::Start(directory, CallerLine::kStandardIo, result.error);
    if (visit) PinToCpu(visit->child().pid(), cpu);
    if (visit && !visit->WaitForPrompt(kStepSeconds)) result.error = "no action prompt";
    if (visit && result.error.empty() && !visit->ChooseSay(kStepSeconds)) {
      result.error = "no input bar";
    }
    const std::string copy = ProgramCopy(FloorProgram("echo"), directory, "echo_floor_copy");
    if (copy.empty() && result.error.empty()) result.error = "the floor could not be copied";
    EchoFloor floor(FloorProgram("echo"));
    EchoFloor twin(copy.empty() ? FloorProgram("echo") : copy);
    if ((!floor.child || !twin.child) && result.error.empty()) result.error = "fork failed";
    if (floor.child) PinToCpu(floor.child->pid(), cpu);
    if (twin.child) PinToCpu(twin.child->pid(), cpu);
    DrainFor({&floor.stream, &twin.stream}, 0.1);
    const AwayFromCpu away(cpu);
    const int rounds = std::max(1, static_cast<int>(seconds));
    for (int r = 0; r < rounds && result.error.empty(); ++r) {
      const auto doorPair = [&] {
        return CpuAtLinePace({{&visit->child(), &visit->caller()}, {&*floor.child, &floor.stream}},
                             seconds / rounds);
      };
      const auto selfPair = [&] {
        return CpuAtLinePace({{&*twin.child, &twin.stream}, {&*floor.child, &floor.stream}},
                             seconds / rounds);
      };
      std::vector<double> door;
      std::vector<double> self;
      if (r % 2 == 0) {
        door = doorPair();
        self = selfPair();
      } else {
        self = selfPair();
        door = doorPair();
      }
      if (door[1] <= 0 || self[1] <= 0) {
        result.error = "the floor used no time";
        break;
      }
      result.door += door[0];
      result.floor += door[1];
      result.ratios.push_back(door[0] / door[1]);
      result.selfRatios.push_back(self[0] / self[1]);
    }
  }
  RemoveTree(directory);
  return result;
}

}  // namespace

void RunSlowLineFigure(double seconds) {
  const std::string figure =
      "door CPU, caller types at 2,400 characters/s into the input bar, on one processor";
  const std::string target = "<= " + Fixed(kSlowLineRatioTarget, 1) + "x the echo floor";
  const std::string selfFigure =
      "self-check of the typing figure: a copy of the echo floor to the floor";
  const std::string selfTarget = Fixed(kSelfCheckLow, 2) + "-" + Fixed(kSelfCheckHigh, 2) + "x";
  if (!(seconds > 0)) seconds = kSlowLineSeconds;
  const SlowLine run = SlowLineCpu(seconds);
  if (!run.error.empty()) {
    PrintError(figure, target, run.error);
    PrintError(selfFigure, selfTarget, run.error);
    return;
  }
  const double ratio = Median(run.ratios);
  const auto [low, high] = std::minmax_element(run.ratios.begin(), run.ratios.end());
  PrintRow({figure,
            Fixed(ratio, 2) + "x, median of " + std::to_string(run.ratios.size()) +
                " rounds typed to both at once (" + Fixed(*low, 2) + "-" + Fixed(*high, 2) +
                "x; door " + Fixed(run.door * 1000, 1) + " ms, floor " +
                Fixed(run.floor * 1000, 1) + " ms in " + Fixed(seconds, 0) +
                " s; the floor reads what has come and echoes it in one write)",
            target, AtMost(ratio, kSlowLineRatioTarget)});
  const double self = Median(run.selfRatios);
  const auto [selfLow, selfHigh] =
      std::minmax_element(run.selfRatios.begin(), run.selfRatios.end());
  PrintRow({selfFigure,
            Fixed(self, 2) + "x, median of " + std::to_string(run.selfRatios.size()) +
                " rounds beside the door's (" + Fixed(*selfLow, 2) + "-" + Fixed(*selfHigh, 2) +
                "x)",
            selfTarget, Within(self, kSelfCheckLow, kSelfCheckHigh)});
}

void RunEchoFigures(int keys) {
  const EchoRun run = Echoes(keys);
  const std::string medianTarget = "median <= " + Fixed(kMedianRatioTarget, 2) + "x the floor";
  const std::string tailTarget = "p99 <= " + Fixed(kTailRatioTarget, 2) + "x the floor";
  const std::string name = "key -> echo in the input bar, " + std::to_string(keys) + " keys";
  std::string why = run.door.error;
  for (const Latencies* other : {&run.floor, &run.cat}) {
    if (why.empty()) why = other->error;
  }
  if (!why.empty()) {
    PrintError(name + ", median", medianTarget, why);
    PrintError(name + ", p99", tailTarget, why);
    return;
  }
  const auto row = [&](const std::string& which, double fraction, double target,
                       const std::string& targetText) {
    const auto at = [fraction](const Latencies& l) {
      return (fraction == 0.5 ? Median(l.seconds) : Percentile(l.seconds, fraction)) * 1000;
    };
    const double ratio = at(run.door) / at(run.floor);
    PrintRow({name + ", " + which,
              Fixed(ratio, 2) + "x (door " + Fixed(at(run.door), 3) + " ms, floor " +
                  Fixed(at(run.floor), 3) + " ms, cat " + Fixed(at(run.cat), 3) + " ms)",
              targetText, AtMost(ratio, target)});
  };
  row("median", 0.5, kMedianRatioTarget, medianTarget);
  row("p99", 0.99, kTailRatioTarget, tailTarget);
}

}  // namespace bench
