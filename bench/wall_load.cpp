#include "bench/wall_load.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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
constexpr double kLockWaitTargetMs = 50;
constexpr const char* kWallDirectory = "wall/";

enum class Stage { kStarting, kChoosing, kTyping, kReady };

struct Node {
  explicit Node(int n) : number(n), stream(pty.master()) {}
  int number;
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
  std::vector<std::unique_ptr<Node>> nodes;
  for (int n = 1; n <= count && run.error.empty(); ++n) {
    nodes.push_back(std::make_unique<Node>(n));
    Node& node = *nodes.back();
    NodeConfig config;
    config.node = n;
    config.callerName = "Caller " + std::to_string(n);
    config.doorDirectory = kWallDirectory;
    config.dropDirectory = "node" + std::to_string(n) + "/";
    if (!node.pty.ok() || !WriteNodeFiles(directory, config)) run.error = "cannot set up node";
  }
  if (run.error.empty() && !WriteFullWall(directory + "/" + kWallDirectory + "CONVERS.TXT")) {
    run.error = "cannot write the wall";
  }
  for (auto& node : nodes) {
    if (!run.error.empty()) break;
    Launch launch;
    launch.argv = {NatterProgram(), "N" + std::to_string(node->number)};
    launch.directory = directory;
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
    run.names = WallNames(directory + "/" + kWallDirectory + "CONVERS.TXT");
  }
  nodes.clear();  // kills what still runs, by pid
  RemoveTree(directory);
  return run;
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
  std::vector<double> tails;
  std::vector<double> flushes;
  std::string error = alone.error;
  for (int r = 0; r < runs && error.empty(); ++r) {
    flushes.push_back(FlushSeconds());
    const LoadRun run = RunOnce(nodes);
    error = run.error;
    if (error.empty() && nodes >= 8 && !EightDifferentCallers(run.names)) {
      error = "the wall lost an update: " + run.names;
    }
    rates.push_back(run.updatesPerSecond);
    tails.push_back(Percentile(run.enterToEnd, 0.99));
  }
  if (!error.empty()) {
    PrintError(rateFigure, rateTarget, error);
    PrintError(tailFigure, tailTarget, error);
    return;
  }
  const double rate = Median(rates);
  const double tail = Median(tails) * 1000;
  const double aloneMs = alone.enterToEnd.front() * 1000;
  const double flush = Median(flushes);
  PrintRow({rateFigure,
            Fixed(rate, 0) + " updates/s, median of " + std::to_string(runs) +
                " (one write+fdatasync on this disk: " + Fixed(flush * 1000, 3) + " ms, " +
                Fixed(1 / flush, 0) + "/s one at a time)",
            rateTarget, AtLeast(rate, kRateTarget)});
  PrintRow({tailFigure,
            Fixed(tail, 2) + " ms (one node alone: " + Fixed(aloneMs, 2) + " ms, " +
                Fixed(tail / aloneMs, 1) + "x)",
            tailTarget, AtMost(tail, kLockWaitTargetMs)});
}

}  // namespace bench
