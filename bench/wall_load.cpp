// SPDX-License-Identifier: MIT
#include "bench/wall_load.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/door_visit.h"

namespace bench {

namespace {

constexpr double kPrepareSeconds = 60;
constexpr double kPostSeconds = 30;
constexpr double kRateTarget = 2000;  // updates per second
constexpr double kFloorRatioTarget = 1;  // to processes that only update the wall
constexpr double kLockWaitTargetMs = 50;
constexpr const char* kWallDirectory = "wall/";
// Node numbers run to 99: more doors than that are several BBS directories,
// each with its own nodes, sharing one wall above them.
constexpr int kNodesPerDirectory = 99;

enum class Stage { kStarting, kChoosing, kTyping, kReady };

struct Node {
  Node(int n, std::string where) : number(n), directory(std::move(where)), stream(pty.master()) {}
  int number;
  std::string directory;  // the BBS directory it runs in
  Pty pty;
  PtyStream stream;
  std::optional<Child> child;
  Stage stage = Stage::kStarting;
  std::size_t mark = 0;
  double entered = 0;
  double ended = 0;
};

struct LoadRun {
  std::string error;
  double updatesPerSecond = 0;
  std::vector<double> enterToEnd;  // seconds, one per node
  std::string names;               // who is on the wall afterwards
};

std::string LineOf(const Node& node) {
  return "Node " + std::to_string(node.number) + " was here";
}

// Moves one node on when its screen shows what the stage waits for.
void Advance(Node& node) {
  PtyStream& s = node.stream;
  if (node.stage == Stage::kStarting && s.EndOf(kPromptText) != std::string::npos) {
    node.mark = s.size();
    s.Send("1");
    node.stage = Stage::kChoosing;
  }
  if (node.stage == Stage::kChoosing) {
    const std::size_t bar = s.EndOf(kInputBar, node.mark);
    if (bar != std::string::npos && s.EndOf(kCursorBlock, bar) != std::string::npos) {
      node.mark = s.size();
      s.Send(LineOf(node));
      node.stage = Stage::kTyping;
    }
  }
  if (node.stage == Stage::kTyping && s.EndOf(kCursorBlock, node.mark) != std::string::npos) {
    node.stage = Stage::kReady;
  }
}

// Sleeps on every node's terminal and moves each on, until all are ready.
bool BringToInputBar(std::vector<std::unique_ptr<Node>>& nodes) {
  std::vector<PtyStream*> streams;
  for (auto& node : nodes) streams.push_back(&node->stream);
  return PumpUntil(
      streams,
      [&] {
        bool ready = true;
        for (auto& node : nodes) {
          Advance(*node);
          ready = ready && node->stage == Stage::kReady;
        }
        return ready;
      },
      kPrepareSeconds);
}

// Enter on every node, then sleeps on the children's exits until all ended.
bool PostAll(std::vector<std::unique_ptr<Node>>& nodes) {
  for (auto& node : nodes) {
    node->entered = Now();
    node->stream.Send("\r");
  }
  const double deadline = Now() + kPostSeconds;
  std::vector<pollfd> entries;
  std::vector<Node*> waiting;
  while (true) {
    entries.clear();
    waiting.clear();
    for (auto& node : nodes) {
      if (!node->child->running()) continue;
      entries.push_back({node->child->exitDescriptor(), POLLIN, 0});
      waiting.push_back(node.get());
    }
    if (waiting.empty()) return true;
    const double left = deadline - Now();
    if (left <= 0) return false;
    poll(entries.data(), entries.size(), static_cast<int>(left * 1000) + 1);
    const double now = Now();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].revents != 0 && waiting[i]->child->ReapIfEnded()) waiting[i]->ended = now;
    }
  }
}

LoadRun RunOnce(int count) {
  LoadRun run;
  const std::string directory = MakeScratchDirectory("natter-load-");
  const bool shared = count > kNodesPerDirectory;
  const std::string wall = directory + "/" + kWallDirectory + "CONVERS.TXT";
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < count && run.error.empty(); ++i) {
    const int n = i % kNodesPerDirectory + 1;
    const std::string bbs =
        shared ? directory + "/bbs" + std::to_string(i / kNodesPerDirectory + 1) : directory;
    nodes.push_back(std::make_unique<Node>(n, bbs));
    Node& node = *nodes.back();
    NodeConfig config;
    config.node = n;
    config.callerName = "Caller " + std::to_string(i + 1);
    config.doorDirectory = shared ? std::string("../") + kWallDirectory : kWallDirectory;
    config.dropDirectory = "node" + std::to_string(n) + "/";
    if (!node.pty.ok() || !WriteNodeFiles(bbs, config)) run.error = "cannot set up node";
  }
  if (run.error.empty() && !WriteFullWall(wall)) run.error = "cannot write the wall";
  for (auto& node : nodes) {
    if (!run.error.empty()) break;
    Launch launch;
    launch.argv = {NatterProgram(), "N" + std::to_string(node->number)};
    launch.directory = node->directory;
    launch.terminal = &node->pty;
    launch.errorFile = directory + "/door.err";
    node->child = Child::Start(launch);
    if (!node->child) run.error = "fork failed";
  }
  if (run.error.empty() && !BringToInputBar(nodes)) run.error = "not every node reached its bar";
  if (run.error.empty() && !PostAll(nodes)) run.error = "not every visit ended";
  if (run.error.empty()) {
    double first = nodes.front()->entered;
    double last = 0;
    for (auto& node : nodes) {
      if (!node->child->exitedZero()) run.error = "a door ended with an error";
      first = std::min(first, node->entered);
      last = std::max(last, node->ended);
      run.enterToEnd.push_back(node->ended - node->entered);
    }
    run.updatesPerSecond = static_cast<double>(count) / (last - first);
    run.names = WallNames(wall);
  }
  nodes.clear();  // kills what still runs, by pid
  RemoveTree(directory);
  return run;
}

// The floor: as many processes that do nothing but the update (lock, read,
// write, flush, close) and end, all started at one moment. Updates per
// second, or 0 when it failed.
double FloorUpdatesPerSecond(int count) {
  const std::string directory = MakeScratchDirectory("natter-wall-floor-");
  const std::string wall = directory + "/CONVERS.TXT";
  double rate = 0;
  if (WriteFullWall(wall)) {
    Launch launch;
    launch.argv = {FloorProgram("wall"), std::to_string(count), wall};
    launch.directory = directory;
    launch.outputFile = directory + "/rate.txt";
    std::optional<Child> child = Child::Start(launch);
    if (child && child->WaitExit(kPostSeconds) && child->exitedZero()) {
      rate = std::atof(ReadFile(directory + "/rate.txt").c_str());
    }
  }
  RemoveTree(directory);
  return rate;
}

// The wall must hold the last eight posters, eight different callers.
bool EightDifferentCallers(const std::string& names) {
  std::set<std::string> distinct;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    const std::string name = names.substr(start, comma - start);
    if (name.find("Caller ") != std::string::npos) distinct.insert(name);
    start = comma + 1;
  }
  return distinct.size() == 8;
}

// What the disk allows right now: one 1280-byte write and its flush, as each
// update does, timed alone. A flushed update per post can go no faster.
double FlushSeconds() {
  const std::string directory = MakeScratchDirectory("natter-flush-");
  const std::string path = directory + "/flush.bin";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const std::string wall(16 * 80, 'x');
  std::vector<double> samples;
  for (int i = 0; fd >= 0 && i < 50; ++i) {
    const double start = Now();
    if (pwrite(fd, wall.data(), wall.size(), 0) < 0) break;
    fdatasync(fd);
    samples.push_back(Now() - start);
  }
  if (fd >= 0) close(fd);
  RemoveTree(directory);
  return Median(samples);
}

}  // namespace

void RunWallLoadFigures(int nodes, int runs) {
  const std::string rateFigure = std::to_string(nodes) + " nodes posting at once: wall updates";
  const std::string tailFigure =
      std::to_string(nodes) + " nodes posting at once: p99 Enter -> end of visit";
  const std::string rateTarget = ">= " + Fixed(kRateTarget, 0) + " updates/s";
  const std::string tailTarget =
      "lock wait p99 <= " + Fixed(kLockWaitTargetMs, 0) + " ms (this bounds it)";
  const LoadRun alone = RunOnce(1);
  std::vector<double> rates;
  std::vector<double> floorRates;
  std::vector<double> tails;
  std::vector<double> flushes;
  std::string error = alone.error;
  for (int r = 0; r < runs && error.empty(); ++r) {
    flushes.push_back(FlushSeconds());
    floorRates.push_back(FloorUpdatesPerSecond(nodes));
    if (floorRates.back() <= 0) error = "the wall floor failed";
    const LoadRun run = error.empty() ? RunOnce(nodes) : LoadRun{};
    error = run.error;
    if (error.empty() && nodes >= 8 && !EightDifferentCallers(run.names)) {
      error = "the wall lost an update: " + run.names;
    }
    rates.push_back(run.updatesPerSecond);
    tails.push_back(Percentile(run.enterToEnd, 0.99));
  }
  const std::string floorFigure = std::to_string(nodes) + " nodes posting at once: to the floor";
  const std::string floorTarget = ">= " + Fixed(kFloorRatioTarget, 1) + "x the floor";
  if (!error.empty()) {
    PrintError(rateFigure, rateTarget, error);
    PrintError(floorFigure, floorTarget, error);
    PrintError(tailFigure, tailTarget, error);
    return;
  }
  const double rate = Median(rates);
  const double floorRate = Median(floorRates);
  const double tail = Median(tails) * 1000;
  const double aloneMs = alone.enterToEnd.front() * 1000;
  const double flush = Median(flushes);
  PrintRow({rateFigure,
            Fixed(rate, 0) + " updates/s, median of " + std::to_string(runs) +
                " (one write+fdatasync on this disk: " + Fixed(flush * 1000, 3) + " ms, " +
                Fixed(1 / flush, 0) + "/s one at a time)",
            rateTarget, AtLeast(rate, kRateTarget)});
  PrintRow({floorFigure,
            Fixed(rate / floorRate, 2) + "x (" + std::to_string(nodes) +
                " processes that only lock, read, write, flush: " + Fixed(floorRate, 0) +
                " updates/s)",
            floorTarget, AtLeast(rate / floorRate, kFloorRatioTarget)});
  PrintRow({tailFigure,
            Fixed(tail, 2) + " ms (one node alone: " + Fixed(aloneMs, 2) + " ms, " +
                Fixed(tail / aloneMs, 1) + "x)",
            tailTarget, AtMost(tail, kLockWaitTargetMs)});
}

}  // namespace bench

namespace bench {

void RunWallScaleFigure(int doors) {
  const std::string figure = std::to_string(doors) + " doors on one wall (" +
                             std::to_string((doors + kNodesPerDirectory - 1) / kNodesPerDirectory) +
                             " BBS directories): p99 Enter -> end of visit";
  const LoadRun run = RunOnce(doors);
  if (!run.error.empty()) {
    PrintError(figure, "shown", run.error);
    return;
  }
  PrintRow({figure,
            Fixed(Percentile(run.enterToEnd, 0.99) * 1000, 1) + " ms (" +
                Fixed(run.updatesPerSecond, 0) + " updates/s)",
            "shown", Verdict::kInfo});
}

}  // namespace bench
