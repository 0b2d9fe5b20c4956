// SPDX-License-Identifier: MIT
#include "bench/echo_latency.h"

#include <optional>
#include <string>
#include <vector>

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
constexpr double kSlowLineRatioTarget = 1.5;
constexpr double kSlowLineSeconds = 5;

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

// Sends keys at the slow line's pace for `seconds` (a letter and a backspace
// in turn, so the bar never fills and every key is echoed) and reads the
// echoes; the CPU seconds `child` spent meanwhile.
double CpuAtLinePace(Child& child, PtyStream& stream, const std::vector<PtyStream*>& streams,
                     double seconds) {
  constexpr double kTick = 0.01;
  const auto perTick = static_cast<std::size_t>(kSlowLineCharsPerSecond * kTick);
  std::string keys;
  for (std::size_t k = 0; k < perTick; ++k) keys += k % 2 == 0 ? 'a' : '\b';
  const double cpuBefore = child.CpuSeconds();
  const double start = Now();
  for (int tick = 1; start + tick * kTick < start + seconds; ++tick) {
    stream.Send(keys);
    DrainFor(streams, start + tick * kTick - Now());
  }
  return child.CpuSeconds() - cpuBefore;
}

struct SlowLine {
  std::string error;
  double door = 0;
  double floor = 0;
};

SlowLine SlowLineCpu(double seconds) {
  SlowLine result;
  const std::string directory = MakeScratchDirectory("natter-slow-");
  {
    std::unique_ptr<DoorVisit> visit =
        DoorVisit::Start(directory, CallerLine::kStandardIo, result.error);
    if (visit && !visit->WaitForPrompt(kStepSeconds)) result.error = "no action prompt";
    if (visit && result.error.empty() && !visit->ChooseSay(kStepSeconds)) {
      result.error = "no input bar";
    }
    if (visit && result.error.empty()) {
      const std::vector<PtyStream*> streams = {&visit->caller()};
      result.door = CpuAtLinePace(visit->child(), visit->caller(), streams, seconds);
    }
  }
  RemoveTree(directory);
  Pty pty;
  PtyStream stream(pty.master());
  Launch launch;
  launch.argv = {FloorProgram("echo")};
  launch.terminal = &pty;
  launch.rawTerminal = true;
  std::optional<Child> child = Child::Start(launch);
  if (!child) {
    result.error = "fork failed";
    return result;
  }
  const std::vector<PtyStream*> streams = {&stream};
  DrainFor(streams, 0.1);
  result.floor = CpuAtLinePace(*child, stream, streams, seconds);
  return result;
}

}  // namespace

void RunSlowLineFigure(double seconds) {
  const std::string figure = "door CPU, caller types at 2,400 characters/s into the input bar";
  const std::string target = "<= " + Fixed(kSlowLineRatioTarget, 1) + "x the echo floor";
  const SlowLine run = SlowLineCpu(seconds > 0 ? seconds : kSlowLineSeconds);
  if (!run.error.empty() || run.floor <= 0) {
    PrintError(figure, target, run.error.empty() ? "the floor used no time" : run.error);
    return;
  }
  const double ratio = run.door / run.floor;
  PrintRow({figure,
            Fixed(ratio, 2) + "x (door " + Fixed(run.door * 1000, 1) + " ms, floor " +
                Fixed(run.floor * 1000, 1) + " ms in " + Fixed(seconds, 0) + " s)",
            target, AtMost(ratio, kSlowLineRatioTarget)});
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
