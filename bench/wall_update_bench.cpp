// SPDX-License-Identifier: MIT
// wall_update_bench: AddWallEntry through the real posix file binding, one
// node alone and many at once (a thread per node, each with its own open of
// the wall), against the bare system calls of the same update with the
// kernel's blocking lock. Prints one row per figure for tools/bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "bench/bench_report.h"
#include "door/door.h"
#include "door/wall.h"
#include "platform/make_host.h"

namespace {

constexpr double kRateTarget = 2000;
constexpr double kLockWaitTargetMs = 50;
constexpr std::size_t kWallBytes = 16 * 80;

// The file services of one node, timing each exclusive open: that is the
// node's wait for the wall's lock.
class TimedFiles : public platform::FileSystem {
 public:
  explicit TimedFiles(platform::FileSystem& inner) : inner_(inner) {}
  platform::FileResult<std::vector<std::string>> ReadTextLines(const std::string& path) override {
    return inner_.ReadTextLines(path);
  }
  platform::FileError ReplaceFile(const std::string& path, std::string_view bytes) override {
    return inner_.ReplaceFile(path, bytes);
  }
  platform::FileError AppendLine(const std::string& path, std::string_view line) override {
    return inner_.AppendLine(path, line);
  }
  platform::FileResult<std::unique_ptr<platform::RecordFile>> OpenRecordFile(
      const std::string& path, platform::LockMode lock, double lockWaitSeconds,
      platform::ShareMode share) override {
    const double start = bench::Now();
    auto opened = inner_.OpenRecordFile(path, lock, lockWaitSeconds, share);
    if (lock == platform::LockMode::kExclusive) waits.push_back(bench::Now() - start);
    return opened;
  }
  std::vector<double> waits;

 private:
  platform::FileSystem& inner_;
};

// Lock waits of every thread, by benchmark.
struct WaitStore {
  std::mutex mutex;
  std::map<std::string, std::vector<double>> byName;
  void Add(const std::string& name, const std::vector<double>& waits) {
    std::lock_guard<std::mutex> hold(mutex);
    auto& all = byName[name];
    all.insert(all.end(), waits.begin(), waits.end());
  }
};

// How the nodes post: one alone; all at the same moment, once each per round
// (a barrier starts every round); or all back to back, each posting again as
// soon as its last post is done.
enum class Load { kAlone, kBurst, kBackToBack };

struct Variant {
  std::string name;
  bool door;
  Load load;
};

struct WallBench {
  platform::Host* host = nullptr;
  std::string directory;  // ends in a slash
  int many = 0;
  std::unique_ptr<std::barrier<>> doorRound;
  std::unique_ptr<std::barrier<>> bareRound;
  WaitStore waits;
};

void AddWallEntryBench(benchmark::State& state, WallBench& context, const Variant& variant) {
  TimedFiles files(context.host->files);
  platform::Host& shared = *context.host;
  platform::Host host{shared.console, shared.keyboard, shared.clock,  shared.waiter,
                      files,          shared.lines,    shared.process};
  Door door(host);
  door.state.doorDirectory = context.directory;
  const Text heading = "`%Caller " + std::to_string(state.thread_index()) + " `%says";
  const Text text = "A line of ordinary length, posted while every other node posts too.";
  for (auto _ : state) {
    if (variant.load == Load::kBurst) context.doorRound->arrive_and_wait();
    AddWallEntry(door, text, heading);
  }
  state.SetItemsProcessed(state.iterations());
  context.waits.Add(variant.name, files.waits);
}

// The same update with nothing but the system calls: open, a lock that the
// kernel hands on as soon as it is free, read, write, unlock, flush, close.
void BareUpdateBench(benchmark::State& state, WallBench& context, const Variant& variant) {
  const std::string path = context.directory + "BARE.TXT";
  char wall[kWallBytes];
  std::vector<double> waits;
  for (auto _ : state) {
    if (variant.load == Load::kBurst) context.bareRound->arrive_and_wait();
    const double start = bench::Now();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLKW, &lock);
    waits.push_back(bench::Now() - start);
    const ssize_t got = pread(fd, wall, sizeof wall, 0);
    if (got < static_cast<ssize_t>(sizeof wall)) std::memset(wall, 0, sizeof wall);
    std::memmove(wall, wall + 160, sizeof wall - 160);
    std::memset(wall + sizeof wall - 160, 'x', 160);
    benchmark::DoNotOptimize(pwrite(fd, wall, sizeof wall, 0));
    // As the door does: the lock given up before the flush.
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &unlock);
    fdatasync(fd);
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
  context.waits.Add(variant.name, waits);
}

// Keeps the figure of each benchmark: the median of its repetitions.
class RowReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RowReporter(bool aggregates) : aggregates_(aggregates) {}
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (aggregates_ && run.aggregate_name != "median") continue;
      if (!aggregates_ && run.run_type != Run::RT_Iteration) continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
    }
  }
  std::map<std::string, double> rates;

 private:
  bool aggregates_;
};

double Largest(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

std::string LoadName(Load load, int many) {
  switch (load) {
    case Load::kAlone:
      return "1 node alone";
    case Load::kBurst:
      return std::to_string(many) + " nodes posting at once";
    case Load::kBackToBack:
      return std::to_string(many) + " nodes posting back to back";
  }
  return "";
}

std::string WaitsText(const std::vector<double>& waits) {
  using bench::Fixed;
  return "p99 " + Fixed(bench::Percentile(waits, 0.99) * 1000, 2) + " ms, max " +
         Fixed(Largest(waits) * 1000, 1) + " ms";
}

// Two rows per load: the rate and the lock wait, each against the bare calls.
void PrintRows(RowReporter& reporter, WallBench& context) {
  using bench::Fixed;
  for (Load load : {Load::kAlone, Load::kBurst, Load::kBackToBack}) {
    const std::string key = std::to_string(static_cast<int>(load));
    const double door = reporter.rates["door" + key];
    const double bare = reporter.rates["bare" + key];
    // Only the burst is what the target speaks of; the others show the range.
    const bool target = load == Load::kBurst;
    const std::string figure = "AddWallEntry in-process, " + LoadName(load, context.many);
    bench::PrintRow({figure + ": updates",
                     Fixed(door, 0) + " updates/s (bare system calls " + Fixed(bare, 0) + "/s, " +
                         Fixed(bare > 0 ? door / bare : 0, 2) + "x)",
                     target ? ">= " + Fixed(kRateTarget, 0) + " updates/s" : "-",
                     target ? bench::AtLeast(door, kRateTarget) : bench::Verdict::kInfo});
    if (load == Load::kAlone) continue;
    const std::vector<double>& waits = context.waits.byName["door" + key];
    const double tail = bench::Percentile(waits, 0.99) * 1000;
    bench::PrintRow({figure + ": lock wait",
                     WaitsText(waits) + " (bare blocking lock: " +
                         WaitsText(context.waits.byName["bare" + key]) + ")",
                     target ? "p99 <= " + Fixed(kLockWaitTargetMs, 0) + " ms" : "-",
                     target ? bench::AtMost(tail, kLockWaitTargetMs) : bench::Verdict::kInfo});
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --smoke first, then any of Google Benchmark's own flags.
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  if (smoke) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  const int many = smoke ? 4 : 99;
  const int repetitions = smoke ? 1 : 5;
  const double minTime = smoke ? 0.01 : 0.5;

  const auto binding = platform::MakeHost({.textArea = 24});
  WallBench context;
  context.host = &binding->host();
  context.directory = bench::MakeScratchDirectory("natter-wall-") + "/";

  context.many = many;
  context.doorRound = std::make_unique<std::barrier<>>(many);
  context.bareRound = std::make_unique<std::barrier<>>(many);

  // Repetitions of the door and of the bare calls take turns in a random
  // order, so a disk whose flushes drift over the run favours neither.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int benchArgc = static_cast<int>(args.size());
  benchmark::Initialize(&benchArgc, args.data());
  std::vector<Variant> variants;
  for (bool door : {true, false}) {
    for (Load load : {Load::kAlone, Load::kBurst, Load::kBackToBack}) {
      variants.push_back(
          {(door ? "door" : "bare") + std::to_string(static_cast<int>(load)), door, load});
    }
  }
  for (const Variant& variant : variants) {
    benchmark::RegisterBenchmark(variant.name.c_str(),
                                 [&context, variant](benchmark::State& state) {
                                   if (variant.door) {
                                     AddWallEntryBench(state, context, variant);
                                   } else {
                                     BareUpdateBench(state, context, variant);
                                   }
                                 })
        ->Threads(variant.load == Load::kAlone ? 1 : many)
        ->UseRealTime()
        ->MinTime(minTime)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(repetitions > 1);
  }
  RowReporter reporter(repetitions > 1);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintRows(reporter, context);
  bench::RemoveTree(context.directory);
  return 0;
}
