// SPDX-License-Identifier: MIT
#include "bench/door_visit.h"

#include <fcntl.h>
#include <unistd.h>

namespace bench {

namespace {

// Drives the door as a caller and a sysop would, and prepares and times program starts.
// DoorVisit::Start opens the terminals, writes the node files and launches the door; WaitForPrompt
// comes next, then ChooseSay and TypeKey or StartChat, and HangUp ends the visit. Each step notes
// the caller stream's size before it sends, so only output that came later can satisfy its wait.
// TimeToBytes stands apart and times a single launch on a terminal of its own.
constexpr double kStepSeconds = 5;
constexpr char kCtrlT = '\x14';
constexpr std::string_view kChatBanner = "SYSOP is here!!";

std::size_t TotalSize(const std::vector<PtyStream*>& streams) {
  std::size_t total = 0;
  for (const PtyStream* stream : streams) total += stream->size();
  return total;
}

}  // namespace

std::string NatterProgram() {
  return NATTER_PROGRAM;
}
std::string SetupProgram() {
  return SETUP_PROGRAM;
}
std::string FloorProgram(const std::string& name) {
  return std::string(FLOOR_DIRECTORY) + "/" + name + "_floor";
}

// Compares the total size before and after each window of `quiet` seconds and returns after the
// first one that added nothing. The deadline is checked only between windows, so the call can run
// over by up to one window.
void WaitForQuiet(const std::vector<PtyStream*>& streams, double quiet, double seconds) {
  const double deadline = Now() + seconds;
  while (Now() < deadline) {
    const std::size_t before = TotalSize(streams);
    DrainFor(streams, quiet);
    if (TotalSize(streams) == before) return;
  }
}

// `streams_` points at members of this object, which is why a visit is not copied and is handed
// out by pointer. Without a sysop it holds the caller's stream alone.
DoorVisit::DoorVisit(bool withSysop)
    : sysopPty_(withSysop ? std::make_unique<Pty>() : nullptr), caller_(callerPty_.master()) {
  streams_.push_back(&caller_);
  if (sysopPty_) {
    sysop_ = std::make_unique<PtyStream>(sysopPty_->master());
    streams_.push_back(sysop_.get());
  }
}

DoorVisit::~DoorVisit() {
  // `child_` is empty when Start gave up early, and no longer running after HangUp, so a visit is
  // not hung up twice.
  if (child_ && child_->running()) HangUp(2);
}

Launch DoorLaunch(const std::string& program, const std::string& directory) {
  Launch launch;
  launch.argv = {program, "N0"};
  launch.directory = directory;
  launch.errorFile = directory + "/door.err";
  return launch;
}

Launch FloorLaunch(const std::string& directory, const std::string& name,
                   const std::vector<std::string>& bytes) {
  Launch launch;
  launch.argv = {FloorProgram(name)};
  launch.argv.insert(launch.argv.end(), bytes.begin(), bytes.end());
  launch.directory = directory;
  return launch;
}

void EvictFromCache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so a copy written just before has to
  // reach the disk first.
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

std::string StrippedCopy(const std::string& program, const std::string& directory) {
  // For a path without a slash, rfind gives npos, and adding 1 wraps it to 0, which takes the
  // whole name.
  const std::string copy = directory + "/" + program.substr(program.rfind('/') + 1);
  Launch launch;
  launch.argv = {"/usr/bin/strip", "-o", copy, program};
  launch.directory = directory;
  std::optional<Child> strip = Child::Start(launch);
  // A strip that cannot start, takes over 30 seconds or exits with an error falls back to the
  // original. One still running is killed as `strip` goes out of scope.
  if (strip && strip->WaitExit(30) && strip->exitedZero()) return copy;
  return program;
}

std::string ProgramCopy(const std::string& program, const std::string& directory,
                        const std::string& name) {
  const std::string copy = directory + "/" + name;
  const std::string bytes = ReadFile(program);
  // Close-on-exec, so that no program another thread starts meanwhile holds
  // the copy open for writing, which would keep it from being run.
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return {};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  // close() can report a write error that came late, so it counts too. An unreadable program gives
  // no bytes and is treated as a failure, not as an empty copy.
  const bool whole = close(fd) == 0 && !bytes.empty() && written == bytes.size();
  return whole ? copy : std::string();
}

Started TimeToBytes(const Launch& base, std::size_t expected, bool hangUpAfter) {
  Started result;
  Pty pty;
  PtyStream stream(pty.master());
  Launch launch = base;
  launch.terminal = &pty;
  const std::vector<PtyStream*> streams = {&stream};
  // Taken after the terminal is set up, so that only the start of the program and its output are
  // timed.
  const double start = Now();
  std::optional<Child> child = Child::Start(launch);
  if (!child) return {"fork failed"};
  const bool arrived = PumpUntil(
      streams, [&] { return stream.size() >= expected || stream.closed(); }, kStepSeconds);
  result.seconds = Now() - start;
  if (!arrived || stream.size() < expected) result.error = "the bytes did not all come";
  // Done after the time is taken, so the program's shutdown is not part of the figure.
  if (hangUpAfter) pty.CloseMaster();
  if (!child->WaitExit(kStepSeconds)) {
    child->Kill();
    if (result.error.empty()) result.error = "did not end";
  }
  // The usage is filled by the reaping, in WaitExit or in Kill, so it is read only here.
  result.peakKiB = child->usage().ru_maxrss;
  return result;
}

std::unique_ptr<DoorVisit> DoorVisit::Start(const std::string& directory, CallerLine line,
                                            std::string& error, const std::string& program) {
  // On a COM link the caller's pty is reached through the COM1 entry, which leaves the door's
  // stdin and stdout to the sysop's terminal.
  const bool withSysop = line == CallerLine::kComLink;
  std::unique_ptr<DoorVisit> visit(new DoorVisit(withSysop));
  if (!visit->callerPty_.ok() || (withSysop && !visit->sysopPty_->ok())) {
    error = "no pseudo-terminal";
    return nullptr;
  }
  NodeConfig config;
  config.line = line;
  // The door opens the caller's line by name. Its slave stays open here: a
  // slave opened and closed again would read as hung up before the door
  // opened it.
  config.comDevice = visit->callerPty_.slavePath();
  if (!WriteNodeFiles(directory, config)) {
    error = "cannot write the node files";
    return nullptr;
  }
  Launch launch = DoorLaunch(program.empty() ? NatterProgram() : program, directory);
  // Child::Start closes the slave of the terminal it is given. On a COM link that is the sysop's,
  // so the caller's slave stays open as needed above.
  launch.terminal = withSysop ? visit->sysopPty_.get() : &visit->callerPty_;
  // The sysop's terminal is decoded by libtermkey, which asks terminfo.
  if (withSysop) launch.environment = {"TERM=xterm"};
  visit->child_ = Child::Start(launch);
  if (!visit->child_) {
    error = "fork failed";
    return nullptr;
  }
  return visit;
}

bool DoorVisit::WaitForPrompt(double seconds) {
  if (WaitFor(streams_, caller_, kPromptText, 0, seconds) == std::string::npos) return false;
  // Reads whatever follows the prompt text, so that the offset the next step notes lies past it.
  WaitForQuiet(streams_, 0.05, seconds);
  return true;
}

bool DoorVisit::ChooseSay(double seconds) {
  const std::size_t from = caller_.size();
  if (!caller_.Send("1")) return false;
  // `bar` is the offset just past the input bar's colour; searching for the block from there
  // passes over any cursor block sent earlier.
  const std::size_t bar = WaitFor(streams_, caller_, kInputBar, from, seconds);
  if (bar == std::string::npos) return false;
  // The block follows the purge: from then on typed keys count.
  return WaitFor(streams_, caller_, kCursorBlock, bar, seconds) != std::string::npos;
}

std::optional<double> DoorVisit::TypeKey(char key, double seconds) {
  const std::size_t from = caller_.size();
  // The clock starts before the write, so the time the write itself takes is part of the result.
  const double sent = Now();
  if (!caller_.Send(std::string_view(&key, 1))) return std::nullopt;
  if (WaitFor(streams_, caller_, kCursorBlock, from, seconds) == std::string::npos) {
    return std::nullopt;
  }
  return Now() - sent;
}

bool DoorVisit::StartChat(double seconds) {
  // Only a visit on a COM link has a sysop's terminal to type on.
  if (!sysop_) return false;
  const std::size_t from = caller_.size();
  if (!sysop_->Send(std::string_view(&kCtrlT, 1))) return false;
  if (WaitFor(streams_, caller_, kChatBanner, from, seconds) == std::string::npos) return false;
  WaitForQuiet(streams_, 0.05, seconds);
  return true;
}

void DoorVisit::Idle(double seconds) {
  DrainFor(streams_, seconds);
}

bool DoorVisit::HangUp(double seconds) {
  // `caller_` keeps the number of the descriptor closed here, so this has to be the last step of a
  // visit that uses the caller's stream.
  callerPty_.CloseMaster();
  if (child_->WaitExit(seconds)) return true;
  // Kill also reaps the door, so its usage can be read whichever way it ended.
  child_->Kill();
  return false;
}

}  // namespace bench
