// SPDX-License-Identifier: MIT
#include "tests/e2e/caller_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/cp437_utf8.h"

namespace e2e {

namespace {


}  // namespace

// Plays the caller on the master side of a pseudo-terminal while a program runs on the slave side.
// Pump moves everything: it reads the terminal into Feed, which keeps the raw bytes and passes
// UTF-8 to the emulator, and it drains standard error. Screen, Received and Errors therefore
// advance only while some call is pumping. The slave's modes are saved here, before Start, so that
// ModesAsAtStart has an untouched state to compare with.
CallerTerminal::CallerTerminal(int rows, int columns)
    : pty_(rows, columns), emulator_(rows, columns) {
  if (!pty_.ok()) std::abort();
  pty_.SetMasterNonBlocking();
  tcgetattr(pty_.slave(), &startModes_);
}

CallerTerminal::~CallerTerminal() {
  // A child already seen to end is left alone, as its process id may have been given to another
  // process.
  if (child_ > 0 && !ended_) KillChild(child_);
  if (errorsFd_ >= 0) close(errorsFd_);
}

void CallerTerminal::Start(const std::string& directory, const std::vector<std::string>& command,
                           Streams streams) {
  int errors[2];
  // Close-on-exec keeps programs started later from inheriting these ends and holding the pipe
  // open.
  if (pipe2(errors, O_CLOEXEC) != 0) std::abort();
  // As a BBS starts a door: a session of its own on the caller's terminal.
  pty::ProgramLaunch launch;
  launch.argv = command;
  launch.directory = directory;
  launch.errorFd = errors[1];
  launch.terminalStreams = streams != Streams::Closed;
  launch.nullInput = streams == Streams::NullInput;
  child_ = pty::StartOnTerminal(pty_, launch);
  if (child_ < 0) std::abort();
  // With this copy left open, the pipe would never reach its end when the program exits.
  close(errors[1]);
  errorsFd_ = errors[0];
  SetNonBlocking(errorsFd_);
}

std::string CallerTerminal::SlavePath() const {
  return pty_.slavePath();
}

void CallerTerminal::Send(std::string_view bytes) {
  while (!bytes.empty() && pty_.master() >= 0) {
    const ssize_t put = write(pty_.master(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      // Any other error drops the rest silently, so the caller of Send is not told.
      return;
    } else {
      Pump(10);  // the door reads slowly: take in its output meanwhile
    }
  }
}

void CallerTerminal::Feed(std::string_view bytes) {
  received_.append(bytes);
  // Control bytes stay as they are, so escape sequences still work in the emulator.
  const std::string text = Cp437ToUtf8(bytes, Controls::Kept);
  emulator_.Write(text);
}

void CallerTerminal::DrainErrors() {
  if (errorsFd_ >= 0) ReadWaiting(errorsFd_, errors_);
}

void CallerTerminal::Pump(int milliseconds) {
  if (pty_.master() < 0) {
    // After a hang-up only the error pipe is left to wait on.
    pollfd errorsPoll{errorsFd_, POLLIN, 0};
    if (errorsFd_ >= 0) poll(&errorsPoll, 1, milliseconds);
    DrainErrors();
    return;
  }
  pollfd fds[2] = {{pty_.master(), POLLIN, 0}, {errorsFd_, POLLIN, 0}};
  poll(fds, errorsFd_ >= 0 ? 2 : 1, milliseconds);
  std::string bytes;
  ReadWaiting(pty_.master(), bytes);
  if (!bytes.empty()) Feed(bytes);
  DrainErrors();
}

bool CallerTerminal::WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds) {
  return PumpUntil([&] { return ready(Screen()); }, seconds, [this](int ms) { Pump(ms); });
}

bool CallerTerminal::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds);
}

bool CallerTerminal::WaitForBytes(std::string_view bytes, double seconds) {
  // Searches everything received since the start, so bytes from before this call match at once.
  return PumpUntil([&] { return received_.find(bytes) != std::string::npos; }, seconds,
                   [this](int ms) { Pump(ms); });
}

ScreenGrid CallerTerminal::Screen() const {
  return emulator_.Screen();
}

void CallerTerminal::HangUp() {
  pty_.CloseMaster();
}

bool CallerTerminal::LineHungUp() const {
  pollfd entry{pty_.slave(), POLLIN, 0};
  // poll reports POLLHUP without being asked for it, and the zero timeout makes this a snapshot.
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
}

ExitStatus CallerTerminal::WaitForExit(double seconds) {
  const ExitStatus status = WaitForChildPumping(child_, seconds, [this](int ms) { Pump(ms); });
  // Stays false after a timeout, which leaves the kill to the destructor.
  ended_ = status.ended;
  return status;
}

bool CallerTerminal::ModesAsAtStart() const {
  termios now{};
  if (tcgetattr(pty_.slave(), &now) != 0) return false;
  return now.c_iflag == startModes_.c_iflag && now.c_oflag == startModes_.c_oflag &&
         now.c_lflag == startModes_.c_lflag && now.c_cflag == startModes_.c_cflag &&
         std::memcmp(now.c_cc, startModes_.c_cc, sizeof now.c_cc) == 0;
}

}  // namespace e2e
