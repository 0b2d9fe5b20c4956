#include "bench/echo_latency.h"

#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

constexpr double kStepSeconds = 5;
constexpr double kMedianTargetMs = 1;
constexpr double kTailTargetMs = 5;

struct Latencies {
  std::string error;
  std::vector<double> seconds;
};

Latencies DoorEchoes(int keys) {
  Latencies result;
  const std::string directory = MakeScratchDirectory("natter-echo-");
  {
    std::unique_ptr<DoorVisit> visit =
        DoorVisit::Start(directory, CallerLine::kStandardIo, result.error);
    if (visit && !visit->WaitForPrompt(kStepSeconds)) result.error = "no action prompt";
    if (visit && result.error.empty() && !visit->ChooseSay(kStepSeconds)) {
      result.error = "no input bar";
    }
    for (int k = 0; visit && result.error.empty() && k < keys; ++k) {
      const std::optional<double> latency = visit->TypeKey(k % 2 == 0 ? 'a' : '\b', kStepSeconds);
      if (!latency) result.error = "no echo for key " + std::to_string(k);
      if (latency) result.seconds.push_back(*latency);
    }
  }
  RemoveTree(directory);
  return result;
}

// The floor: cat on a raw pty sends each byte straight back.
Latencies FloorEchoes(int keys) {
  Latencies result;
  Pty pty;
  PtyStream stream(pty.master());
  Launch launch;
  launch.argv = {"/bin/cat"};
  launch.terminal = &pty;
  launch.rawTerminal = true;
  std::optional<Child> child = Child::Start(launch);
  const std::vector<PtyStream*> streams = {&stream};
  DrainFor(streams, 0.1);
  for (int k = 0; child && k < keys; ++k) {
    const std::string key(1, k % 2 == 0 ? 'a' : 'b');
    const std::size_t from = stream.size();
    const double sent = Now();
    stream.Send(key);
    if (WaitFor(streams, stream, key, from, kStepSeconds) == std::string::npos) {
      result.error = "cat did not echo";
      break;
    }
    result.seconds.push_back(Now() - sent);
  }
  if (!child) result.error = "fork failed";
  return result;
}

}  // namespace

void RunEchoFigures(int keys) {
  const Latencies floor = FloorEchoes(keys);
  const Latencies door = DoorEchoes(keys);
  const std::string medianTarget = "median <= " + Fixed(kMedianTargetMs, 0) + " ms";
  const std::string tailTarget = "p99 <= " + Fixed(kTailTargetMs, 0) + " ms";
  const std::string name = "key -> echo in the input bar, " + std::to_string(keys) + " keys";
  if (!door.error.empty() || !floor.error.empty()) {
    const std::string why = door.error.empty() ? floor.error : door.error;
    PrintError(name + ", median", medianTarget, why);
    PrintError(name + ", p99", tailTarget, why);
    return;
  }
  const double median = Median(door.seconds) * 1000;
  const double tail = Percentile(door.seconds, 0.99) * 1000;
  const double floorMedian = Median(floor.seconds) * 1000;
  const double floorTail = Percentile(floor.seconds, 0.99) * 1000;
  PrintRow({name + ", median",
            Fixed(median, 3) + " ms (cat on a pty: " + Fixed(floorMedian, 3) + " ms, " +
                Fixed(median / floorMedian, 1) + "x)",
            medianTarget, AtMost(median, kMedianTargetMs)});
  PrintRow({name + ", p99",
            Fixed(tail, 3) + " ms (cat on a pty: " + Fixed(floorTail, 3) + " ms, " +
                Fixed(tail / floorTail, 1) + "x)",
            tailTarget, AtMost(tail, kTailTargetMs)});
}

}  // namespace bench
