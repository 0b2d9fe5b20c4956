/*
 * Plays the remote caller on the master side of a pseudo-terminal and keeps what the door sends
 * twice: raw in received_, and drawn by a libvterm emulator. Pump is the one place that reads;
 * Send, the Wait functions and WaitForExit call it repeatedly, so the screen and the error text
 * advance only while one of them runs. Start comes after construction, which records the terminal
 * modes that ModesAsAtStart compares with. After HangUp only the error pipe is still read.
 */
#include "tests/e2e/caller_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/cp437_utf8.h"

namespace e2e {

namespace {

// The flags are read first, so that those already set on the descriptor are kept.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is waiting on `fd` without blocking; false at end or error.
bool ReadWaiting(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // EAGAIN means that all waiting bytes were taken. What was read before an end or error is
    // already in `into`.
    return got < 0 && errno == EAGAIN;
  }
}

// Default colours are kept apart from palette entries, and an indexed colour goes from ANSI order
// to PC order.
int ColourOf(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return colour::kDefault;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;  // an RGB colour: never the door's
  return PcColourOfAnsi(colour.indexed.idx);
}

}  // namespace

CallerTerminal::CallerTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), pty_(rows, columns) {
  if (!pty_.ok()) std::abort();
  pty_.SetMasterNonBlocking();
  tcgetattr(pty_.slave(), &startModes_);
  vterm_ = vterm_new(rows, columns);
  // The emulator reads UTF-8, which is why Feed converts the CP437 bytes first.
  vterm_set_utf8(vterm_, 1);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen, 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
}

CallerTerminal::~CallerTerminal() {
  // A child that WaitForExit saw ending is not killed: its process id may belong to another
  // process by now.
  if (child_ > 0 && !ended_) KillChild(child_);
  if (errorsFd_ >= 0) close(errorsFd_);
  vterm_free(vterm_);
}

void CallerTerminal::Start(const std::string& directory, const std::vector<std::string>& command,
                           Streams streams) {
  int errors[2];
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
  // With our copy of the write end closed, the pipe can reach its end once the program's side is
  // closed.
  close(errors[1]);
  errorsFd_ = errors[0];
  SetNonBlocking(errorsFd_);
}

std::string CallerTerminal::SlavePath() const {
  return pty_.slavePath();
}

// A write may take only part of the bytes, so the loop goes on with the rest. When the terminal is
// full, output is read before the next try; otherwise the door could block on its own output and
// never read this input. Other errors drop the rest.
void CallerTerminal::Send(std::string_view bytes) {
  while (!bytes.empty() && pty_.master() >= 0) {
    const ssize_t put = write(pty_.master(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      Pump(10);  // the door reads slowly: take in its output meanwhile
    }
  }
}

void CallerTerminal::Feed(std::string_view bytes) {
  received_.append(bytes);
  // Control codes stay as they are, so that escape sequences still work in the emulator.
  const std::string text = Cp437ToUtf8(bytes, Controls::Kept);
  vterm_input_write(vterm_, text.data(), text.size());
}

void CallerTerminal::DrainErrors() {
  if (errorsFd_ >= 0) ReadWaiting(errorsFd_, errors_);
}

void CallerTerminal::Pump(int milliseconds) {
  if (pty_.master() < 0) {
    pollfd errorsPoll{errorsFd_, POLLIN, 0};
    if (errorsFd_ >= 0) poll(&errorsPoll, 1, milliseconds);
    DrainErrors();
    return;
  }
  pollfd fds[2] = {{pty_.master(), POLLIN, 0}, {errorsFd_, POLLIN, 0}};
  // The result of poll is not needed: both descriptors are non-blocking, so reading without data
  // just returns.
  poll(fds, errorsFd_ >= 0 ? 2 : 1, milliseconds);
  std::string bytes;
  ReadWaiting(pty_.master(), bytes);
  if (!bytes.empty()) Feed(bytes);
  DrainErrors();
}

bool CallerTerminal::WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds) {
  const Deadline deadline(seconds);
  // The condition is tested before the deadline, so a screen that is already right passes even
  // with 0 seconds. Waits are cut to 50 ms to test it again often.
  while (!ready(Screen())) {
    if (deadline.Passed()) return false;
    Pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
}

bool CallerTerminal::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds);
}

bool CallerTerminal::WaitForBytes(std::string_view bytes, double seconds) {
  const Deadline deadline(seconds);
  while (received_.find(bytes) == std::string::npos) {
    if (deadline.Passed()) return false;
    Pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
}

ScreenGrid CallerTerminal::Screen() const {
  return ScreenOf(vterm_, rows_, columns_);
}

ScreenGrid ScreenOf(VTerm* vterm, int rows, int columns) {
  ScreenGrid grid(rows, columns);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      // libvterm counts rows and columns from 0, the grid from 1; a cell never written holds 0 and
      // becomes a blank.
      Cell& out = grid.At(r + 1, c + 1);
      out.glyph = cell.chars[0] == 0 ? " " : Utf8(cell.chars[0]);
      out.fg = ColourOf(cell.fg, true);
      out.bg = ColourOf(cell.bg, false);
    }
  }
  return grid;
}

void CallerTerminal::HangUp() {
  pty_.CloseMaster();
}

ExitStatus CallerTerminal::WaitForExit(double seconds) {
  const Deadline deadline(seconds);
  ExitStatus status;
  while (!status.ended && !deadline.Passed()) {
    // Output is taken in while waiting, as a door blocked on a full terminal could not end.
    Pump(20);
    status = WaitForChild(child_, 0);
  }
  ended_ = status.ended;
  Pump(0);  // what the door sent last
  return status;
}

bool CallerTerminal::ModesAsAtStart() const {
  termios now{};
  if (tcgetattr(pty_.slave(), &now) != 0) return false;
  // Input, output, local and control flags and the control characters are compared.
  return now.c_iflag == startModes_.c_iflag && now.c_oflag == startModes_.c_oflag &&
         now.c_lflag == startModes_.c_lflag && now.c_cflag == startModes_.c_cflag &&
         std::memcmp(now.c_cc, startModes_.c_cc, sizeof now.c_cc) == 0;
}

}  // namespace e2e
