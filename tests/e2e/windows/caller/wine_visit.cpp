// SPDX-License-Identifier: MIT
#include "tests/e2e/windows/caller/wine_visit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/e2e/cp437_utf8.h"
#include "tools/pty/pty_program.h"

namespace e2e {

namespace {

// Gives 0 while the file is absent or holds no number, which Call takes as not listening yet.
int ReadPort(const std::string& path) {
  std::ifstream in(path);
  int port = 0;
  in >> port;
  return port;
}

// Kills the other processes of the session that `leader`, a Wine process
// the test started on a terminal of its own and has not collected, leads:
// the program the test BBS runs and the console Wine draws, which Wine
// starts as processes of their own. Until the leader is collected no other
// process can have its id, so every process of its session is the visit's.
void KillSessionOf(pid_t leader) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // After the command: state, parent, process group, session.
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (fields >> state >> parent >> group >> session && session == leader && pid != leader) {
      kill(pid, SIGKILL);
    }
  }
}

}  // namespace

std::string WindowsDoorProgram() {
  return NATTER_WINDOWS_DOOR;
}

std::vector<std::string> UnderTestBbs(const std::vector<std::string>& program,
                                      const std::string& statusFile) {
  std::vector<std::string> command = {NATTER_WINE, NATTER_TEST_BBS, "--status", statusFile};
  auto first = program.begin();
  if (first != program.end() && *first == NATTER_TEST_BBS) {
    ++first;
  } else {
    command.push_back("--run");
  }
  command.insert(command.end(), first, program.end());
  return command;
}

ExitStatus ProgramStatus(const std::string& statusFile, const ExitStatus& unixStatus) {
  if (!unixStatus.ended) return unixStatus;
  std::ifstream in(statusFile);
  long code = 0;
  if (!(in >> code)) return unixStatus;
  return {true, true, static_cast<int>(code)};
}

WineVisit::WineVisit()
    : runDirectory_(MakeTempDirectory("natter-wine-")), statusFile_(runDirectory_ + "/status") {}

WineVisit::~WineVisit() {
  if (child_ > 0 && !ended_) {
    KillSessionOf(child_);
    KillChild(child_);
  }
  RemoveTree(runDirectory_);
  RemoveComLink();
  for (int fd : {master_, errorsFd_, socket_}) {
    if (fd >= 0) close(fd);
  }
}

bool WineVisit::Call(const std::string& directory, const std::string& dropFile,
                     const std::string& node, double seconds) {
  const std::string portFile = directory + "/port-" + node + ".txt";
  Spawn(directory, {NATTER_TEST_BBS, portFile, dropFile, WindowsDoorProgram(), node});
  const Deadline deadline(seconds);
  while (!deadline.Passed()) {
    if (const int port = ReadPort(portFile); port > 0) {
      socket_ = ConnectLoopback(port);
      if (socket_ >= 0) SetNonBlocking(socket_);
      return socket_ >= 0;
    }
    Pump(50);
  }
  return false;
}

void WineVisit::CallOnCom(int port, const std::string& directory,
                          const std::vector<std::string>& program) {
  com_ = std::make_unique<pty::PtyPair>(25, 80);
  if (!com_->ok()) std::abort();
  // A serial line has no line discipline: the pseudo-terminal's is made raw,
  // so that nothing but the door answers the caller's keys.
  termios modes{};
  tcgetattr(com_->slave(), &modes);
  cfmakeraw(&modes);
  tcsetattr(com_->slave(), TCSANOW, &modes);
  MapComPort(port, com_->slavePath());
  // The slave stays open here too, so that the caller's side reads nothing
  // but the door's bytes until the caller hangs up (closes the master).
  socket_ = com_->ReleaseMaster();
  onCom_ = true;
  SetNonBlocking(socket_);
  Spawn(directory, program);
}

void WineVisit::MapComPort(int port, const std::string& target) {
  RemoveComLink();
  comLink_ = std::string(NATTER_WINE_PREFIX) + "/dosdevices/com" + std::to_string(port);
  std::filesystem::remove(comLink_);
  std::filesystem::create_symlink(target, comLink_);
}

void WineVisit::RemoveComLink() {
  if (comLink_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(comLink_, ignored);
  comLink_.clear();
}

void WineVisit::StartDoor(const std::string& directory, const std::string& node) {
  Spawn(directory, {WindowsDoorProgram(), node});
}

void WineVisit::StartSetup(const std::string& directory) {
  Spawn(directory, {NATTER_WINDOWS_SETUP});
}

void WineVisit::StartWallTool(const std::string& directory,
                              const std::vector<std::string>& arguments) {
  std::vector<std::string> program = {NATTER_WINDOWS_WALL};
  program.insert(program.end(), arguments.begin(), arguments.end());
  Spawn(directory, program);
}

// The new pseudo-terminal is the console of the BBS and its door, which Wine
// draws there.
void WineVisit::Spawn(const std::string& directory, const std::vector<std::string>& program) {
  directory_ = directory;
  const std::vector<std::string> command = UnderTestBbs(program, statusFile_);
  pty::PtyPair console(25, 80);
  int errors[2];
  if (!console.ok() || pipe2(errors, O_CLOEXEC) != 0) std::abort();
  pty::ProgramLaunch launch;
  launch.argv = command;
  launch.directory = directory;
  launch.environment = {std::string("WINEPREFIX=") + NATTER_WINE_PREFIX, "WINEDEBUG=-all"};
  launch.errorFd = errors[1];
  child_ = pty::StartOnTerminal(console, launch);
  if (child_ < 0) std::abort();
  close(errors[1]);
  errorsFd_ = errors[0];
  // The slave closes with `console`, so the master sees the console's end.
  master_ = console.ReleaseMaster();
  SetNonBlocking(master_);
  SetNonBlocking(errorsFd_);
}

void WineVisit::Send(std::string_view bytes) {
  while (!bytes.empty() && socket_ >= 0) {
    const ssize_t put = onCom_ ? write(socket_, bytes.data(), bytes.size())
                               : send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      Pump(10);
    }
  }
}

void WineVisit::TypeAtConsole(std::string_view bytes) {
  if (master_ >= 0) [[maybe_unused]]
    const ssize_t put = write(master_, bytes.data(), bytes.size());
}

void WineVisit::Feed(std::string_view bytes) {
  received_.append(bytes);
  const std::string text = Cp437ToUtf8(bytes, Controls::Kept);
  emulator_.Write(text);
}

// The console is drained as well: a full terminal would stop Wine's console
// and with it the door.
void WineVisit::Pump(int milliseconds) {
  std::vector<pollfd> fds;
  for (int fd : {socket_, master_, errorsFd_}) {
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  poll(fds.data(), fds.size(), milliseconds);
  if (socket_ >= 0 && !closed_) {
    std::string bytes;
    closed_ = !ReadWaiting(socket_, bytes);
    if (!bytes.empty()) Feed(bytes);
  }
  if (master_ >= 0) {
    const std::size_t before = console_.size();
    const bool open = ReadWaiting(master_, console_);
    consoleEmulator_.Write(std::string_view(console_).substr(before));
    if (!open) {
      close(master_);
      master_ = -1;
    }
  }
  if (errorsFd_ >= 0 && !ReadWaiting(errorsFd_, errors_)) {
    close(errorsFd_);
    errorsFd_ = -1;
  }
}

bool WineVisit::WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds) {
  return PumpUntil([&] { return ready(Screen()); }, seconds, [this](int ms) { Pump(ms); });
}

bool WineVisit::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds);
}

bool WineVisit::WaitForBytes(std::string_view bytes, double seconds) {
  return PumpUntil([&] { return received_.find(bytes) != std::string::npos; }, seconds,
                   [this](int ms) { Pump(ms); });
}

bool WineVisit::WaitForClose(double seconds) {
  return PumpUntil([this] { return closed_; }, seconds, [this](int ms) { Pump(ms); });
}

ScreenGrid WineVisit::Screen() const {
  return emulator_.Screen();
}

ScreenGrid WineVisit::ConsoleScreen() const {
  return consoleEmulator_.Screen();
}

bool WineVisit::WaitForConsoleText(const std::string& text, double seconds) {
  return PumpUntil([&] { return ConsoleScreen().FindRow(text) != 0; }, seconds,
                   [this](int ms) { Pump(ms); });
}

pid_t WineVisit::DoorPid() const {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // The cwd link in /proc names the resolved path, so directory_ is resolved as well before the
  // two are compared. The directory tells this visit's door from one running elsewhere.
  const fs::path here = fs::canonical(directory_, ignored);
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(cmdline)), {});
    // The first word is the program; the test BBS names the door later.
    if (command.substr(0, command.find('\0')).find("NATTER.EXE") == std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "cwd", ignored) == here) return std::stoi(name);
  }
  return 0;
}

void WineVisit::HangUp() {
  if (socket_ >= 0) close(socket_);
  // With -1, Send does nothing, Pump leaves the socket out and a second HangUp does not close it
  // again.
  socket_ = -1;
}

ExitStatus WineVisit::WaitForExit(double seconds) {
  const ExitStatus status = WaitForChildPumping(child_, seconds, [this](int ms) { Pump(ms); });
  ended_ = status.ended;
  return ProgramStatus(statusFile_, status);
}

}  // namespace e2e
