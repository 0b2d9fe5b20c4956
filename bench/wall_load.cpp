// SPDX-License-Identifier: MIT
#include "bench/wall_load.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// One limit for all the nodes together, not for each.
constexpr double kPrepareSeconds = 60;
// Counted from the last Enter in PostAll, and from the launch in RunWallFloor.
constexpr double kPostSeconds = 30;
// File names are appended to this directly, so the slash at the end must stay.
constexpr const char* kWallDirectory = "wall/";
// Node numbers run to 99: more doors than that are several BBS directories,
// each with its own nodes, sharing one wall above them.
constexpr int kNodesPerDirectory = 99;

// Advance moves a node through these in order and never back.
enum class Stage { kStarting, kChoosing, kTyping, kReady };

// One door, its terminal and its times. The stream is built from pty.master(), so pty must be
// declared before it. Nodes are held by unique_ptr because the launch, the stream list and the
// epoll events keep plain pointers into them, which a growing vector would otherwise break.
struct Node {
  Node(int n, std::string where) : number(n), directory(std::move(where)), stream(pty.master()) {}
  int number;
  std::string directory;  // the BBS directory it runs in
  Pty pty;
  PtyStream stream;
  std::optional<Child> child;
  Stage stage = Stage::kStarting;
  // Offset in the output from which the next stage searches, so that text already seen does not
  // match again.
  std::size_t mark = 0;
  double entered = 0;
  double ended = 0;
  double cpuAtEnter = 0;
};

// Node numbers repeat from one BBS directory to the next, so this line does not identify a door;
// the check of the wall goes by caller name.
std::string LineOf(const Node& node) {
  return "Node " + std::to_string(node.number) + " was here";
}

// Moves one node on when its screen shows what the stage waits for.
void Advance(Node& node) {
  PtyStream& s = node.stream;
  if (node.stage == Stage::kStarting && s.EndOf(kPromptText) != std::string::npos) {
    // Taken before the key is sent, so that whatever the door draws in answer lies after the mark.
    node.mark = s.size();
    s.Send("1");
    node.stage = Stage::kChoosing;
  }
  if (node.stage == Stage::kChoosing) {
    const std::size_t bar = s.EndOf(kInputBar, node.mark);
    // The cursor block counts only behind the input bar; one drawn earlier says nothing about the
    // bar being ready.
    if (bar != std::string::npos && s.EndOf(kCursorBlock, bar) != std::string::npos) {
      node.mark = s.size();
      s.Send(LineOf(node));
      node.stage = Stage::kTyping;
    }
  }
  // A cursor block drawn after the line was sent is the sign that the door took it. Enter is left
  // to PostAll, so that all nodes wait here with their line typed.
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
        // Advance runs for every node on each call, even once one is found not ready; stopping
        // early would leave the later nodes without their keys.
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
// The exits are watched by one epoll instance that was handed them once, so
// that a thousand doors ending one by one cost the harness no more than the
// floor's wait() costs it: each end is stamped the moment it is seen.
bool PostAll(std::vector<std::unique_ptr<Node>>& nodes) {
  const int exits = epoll_create1(EPOLL_CLOEXEC);
  if (exits < 0) return false;
  std::size_t running = 0;
  for (auto& node : nodes) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = node.get();
    if (epoll_ctl(exits, EPOLL_CTL_ADD, node->child->exitDescriptor(), &event) != 0) {
      close(exits);
      return false;
    }
    ++running;
  }
  // Read in a loop of its own, so that the reading does not push the Enters apart.
  for (auto& node : nodes) node->cpuAtEnter = node->child->CpuSeconds();
  for (auto& node : nodes) {
    node->entered = Now();
    node->stream.Send("\r");
  }
  const double deadline = Now() + kPostSeconds;
  std::vector<epoll_event> ready(nodes.size());
  while (running > 0) {
    const double left = deadline - Now();
    if (left <= 0) break;
    // The cast drops the fraction, so 0.4 ms left would become a timeout of 0 and spin; the added
    // 1 makes it wait 1 ms. A failed wait returns -1, skips the loop below and is tried again
    // until the deadline.
    const int count =
        epoll_wait(exits, ready.data(), static_cast<int>(ready.size()), static_cast<int>(left * 1000) + 1);
    // One stamp for the whole batch, taken before the reaping so that its cost is not charged to
    // the doors.
    const double now = Now();
    for (int i = 0; i < count; ++i) {
      Node& node = *static_cast<Node*>(ready[static_cast<std::size_t>(i)].data.ptr);
      // The running() test keeps a node from being counted down twice.
      if (node.child->running() && node.child->ReapIfEnded()) {
        node.ended = now;
        --running;
        epoll_ctl(exits, EPOLL_CTL_DEL, node.child->exitDescriptor(), nullptr);
      }
    }
  }
  close(exits);
  return running == 0;
}

// What a door directory with the wall link configured holds beside the
// wall: the door only looks for the file, natterlink reads it.
constexpr const char* kLinkConfig =
    "ADDRESS 21:1/100\r\nUPLINK 21:1/1\r\nAREA NATTERBOARD\r\nORIGIN Bench\r\n"
    "TAG BENCH\r\nPACKETS packets\r\nJAM jam\r\n";

}  // namespace

// Sets up the files, starts the doors, brings all to the input bar and only then posts. Each step
// runs only while run.error is empty, and the cleanup at the end is reached either way. Callers
// must look at the error before the figures.
LoadRun RunDoors(int count, bool link) {
  LoadRun run;
  const std::string directory = MakeScratchDirectory("natter-load-");
  const bool shared = count > kNodesPerDirectory;
  const std::string wallDirectory = directory + "/" + kWallDirectory;
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < count && run.error.empty(); ++i) {
    // Door i = 98 is node 99 in bbs1, and i = 99 is node 1 in bbs2. The caller name uses i + 1 and
    // so stays unique over all directories.
    const int n = i % kNodesPerDirectory + 1;
    const std::string bbs =
        shared ? directory + "/bbs" + std::to_string(i / kNodesPerDirectory + 1) : directory;
    nodes.push_back(std::make_unique<Node>(n, bbs));
    Node& node = *nodes.back();
    NodeConfig config;
    config.node = n;
    config.callerName = "Caller " + std::to_string(i + 1);
    // Relative to the BBS directory: from bbs1 or bbs2 the "../" leads to the one wall directory
    // they share.
    config.doorDirectory = shared ? std::string("../") + kWallDirectory : kWallDirectory;
    config.dropDirectory = "node" + std::to_string(n) + "/";
    if (!node.pty.ok() || !WriteNodeFiles(bbs, config)) run.error = "cannot set up node";
  }
  if (run.error.empty() && !WriteFullWall(wallDirectory + "CONVERS.TXT")) {
    run.error = "cannot write the wall";
  }
  if (run.error.empty() && link && !WriteFile(wallDirectory + "NATLINK.CFG", kLinkConfig)) {
    run.error = "cannot write NATLINK.CFG";
  }
  for (auto& node : nodes) {
    // Nodes after a failure have no child. PostAll uses child unchecked, so it must not be reached
    // with an error set.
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
      run.cpu.push_back(CpuSeconds(node->child->usage()));
      run.cpuAfterEnter.push_back(CpuSeconds(node->child->usage()) - node->cpuAtEnter);
    }
    // From the first Enter to the last end: 99 doors over 0.05 s make 1980 updates/s.
    run.updatesPerSecond = static_cast<double>(count) / (last - first);
    run.names = WallNames(wallDirectory + "CONVERS.TXT");
    const std::string journal = ReadFile(wallDirectory + "NATLINK.JRN");
    // Each door must have added exactly one line, so too many fail as well as too few.
    if (run.error.empty() && link && std::count(journal.begin(), journal.end(), '\n') != count) {
      run.error = "a journal line is missing";
    }
  }
  // Goes before RemoveTree, as the doors run inside that directory.
  nodes.clear();  // kills what still runs, by pid
  RemoveTree(directory);
  return run;
}

// Runs the floor program as one child that is given the process count and the wall, and reads its
// figures from the file its output goes to.
FloorRun RunWallFloor(int count, bool journal) {
  FloorRun run;
  const std::string directory = MakeScratchDirectory("natter-wall-floor-");
  const std::string wall = directory + "/CONVERS.TXT";
  if (!WriteFullWall(wall)) run.error = "cannot write the wall";
  Launch launch;
  launch.argv = {FloorProgram("wall"), std::to_string(count), wall};
  if (journal) launch.argv.push_back(directory + "/NATLINK.JRN");
  launch.directory = directory;
  launch.outputFile = directory + "/rate.txt";
  std::optional<Child> child = run.error.empty() ? Child::Start(launch) : std::nullopt;
  if (run.error.empty() && !child) run.error = "fork failed";
  if (child && !(child->WaitExit(kPostSeconds) && child->exitedZero())) {
    run.error = "the wall floor failed";
  }
  if (run.error.empty()) {
    // The program prints the rate and then the p99 in milliseconds; both must parse. The p99 is
    // kept in seconds, like the door times it is compared with.
    double p99Milliseconds = 0;
    if (std::sscanf(ReadFile(directory + "/rate.txt").c_str(), "%lf %lf", &run.updatesPerSecond,
                    &p99Milliseconds) != 2) {
      run.error = "the wall floor printed no rate";
    }
    run.p99Seconds = p99Milliseconds / 1000;
  }
  RemoveTree(directory);
  return run;
}

// Splits the names at commas and puts each field holding "Caller " into a set, so a caller named
// twice counts once.
bool EightDifferentCallers(const std::string& names) {
  std::set<std::string> distinct;
  std::size_t start = 0;
  while (start <= names.size()) {
    // Without a further comma the field runs to the end, and start then passes size() and ends the
    // loop: for "Caller 1,Caller 2" start goes 0, 9, 18.
    const std::size_t comma = std::min(names.find(',', start), names.size());
    const std::string name = names.substr(start, comma - start);
    if (name.find("Caller ") != std::string::npos) distinct.insert(name);
    start = comma + 1;
  }
  return distinct.size() == 8;
}

double FlushSeconds() {
  const std::string directory = MakeScratchDirectory("natter-flush-");
  const std::string path = directory + "/flush.bin";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const std::string wall(16 * 80, 'x');
  std::vector<double> samples;
  for (int i = 0; fd >= 0 && i < 50; ++i) {
    const double start = Now();
    // Always at offset 0, so after the first pass the file no longer grows and the flush covers
    // overwritten bytes, as with a wall of fixed size.
    if (pwrite(fd, wall.data(), wall.size(), 0) < 0) break;
    fdatasync(fd);
    samples.push_back(Now() - start);
  }
  if (fd >= 0) close(fd);
  RemoveTree(directory);
  return Median(samples);
}

}  // namespace bench
