/*
 * Runs a Windows program under Wine on a pseudo-terminal and gathers what it writes to the
 * console, to standard error and to a caller's loopback socket. Call, StartDoor and StartSetup all
 * start it through Spawn, but only Call opens the socket; after the other two it stays -1. Output
 * arrives through Pump alone, which fills the three text buffers and feeds one libvterm terminal
 * for the caller and one for the console. The screens therefore change only while something pumps,
 * which is why each wait loops over Pump.
 */
#include "tests/e2e/windows/caller/wine_visit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/e2e/cp437_utf8.h"

namespace e2e {

namespace {

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is waiting on `fd` without blocking; false at its end.
bool ReadWaiting(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // Zero bytes is the end of the stream. EAGAIN means that all that was waiting is read, and
    // after EINTR the rest is left for the next call. Any other error counts as the end, such as
    // the EIO that a pseudo-terminal's master gives once its other side is closed.
    return !(got == 0 || (errno != EAGAIN && errno != EINTR));
  }
}

int ColourOf(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return colour::kDefault;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  return PcColourOfAnsi(colour.indexed.idx);
}

// Gives 0 while the file is absent or holds no number, which Call takes as not listening yet.
int ReadPort(const std::string& path) {
  std::ifstream in(path);
  int port = 0;
  in >> port;
  return port;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  // Set only now, so that connect itself waits for its result instead of failing with EINPROGRESS.
  SetNonBlocking(fd);
  return fd;
}

VTerm* NewTerminal() {
  VTerm* vterm = vterm_new(25, 80);
  vterm_set_utf8(vterm, 1);
  vterm_screen_reset(vterm_obtain_screen(vterm), 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm), 1);
  return vterm;
}

ScreenGrid GridOf(VTerm* vterm) {
  ScreenGrid grid(25, 80);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      Cell& out = grid.At(r + 1, c + 1);
      out.glyph = cell.chars[0] == 0 ? " " : Utf8(cell.chars[0]);
      out.fg = ColourOf(cell.fg, true);
      out.bg = ColourOf(cell.bg, false);
    }
  }
  return grid;
}

}  // namespace

std::string WindowsDoorProgram() {
  return NATTER_WINDOWS_DOOR;
}

WineVisit::WineVisit() : vterm_(NewTerminal()), consoleVterm_(NewTerminal()) {}

WineVisit::~WineVisit() {
  // A child already seen to end is left alone, as its number may belong to another process by
  // then.
  if (child_ > 0 && !ended_) KillChild(child_);
  for (int fd : {master_, errorsFd_, socket_}) {
    if (fd >= 0) close(fd);
  }
  vterm_free(vterm_);
  vterm_free(consoleVterm_);
}

bool WineVisit::Call(const std::string& directory, const std::string& dropFile,
                     const std::string& node, double seconds) {
  const std::string portFile = directory + "/port-" + node + ".txt";
  Spawn(directory, {NATTER_WINE, NATTER_TEST_BBS, portFile, dropFile, WindowsDoorProgram(), node});
  const Deadline deadline(seconds);
  while (!deadline.Passed()) {
    if (const int port = ReadPort(portFile); port > 0) {
      socket_ = Connect(port);
      return socket_ >= 0;
    }
    Pump(50);
  }
  return false;
}

void WineVisit::StartDoor(const std::string& directory, const std::string& node) {
  Spawn(directory, {NATTER_WINE, WindowsDoorProgram(), node});
}

void WineVisit::StartSetup(const std::string& directory) {
  Spawn(directory, {NATTER_WINE, NATTER_WINDOWS_SETUP});
}

// Starts `command` under Wine in `directory` with a new pseudo-terminal as its
// console: the console of the BBS and its door, which Wine draws there.
void WineVisit::Spawn(const std::string& directory, const std::vector<std::string>& command) {
  directory_ = directory;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  int errors[2];
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    std::abort();
  }
  // Keeps the master out of the started program: a copy held there would keep the terminal open
  // after this side closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  child_ = fork();
  if (child_ == 0) {
    // Only a session leader can take a controlling terminal, so setsid comes before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    // The copy made by dup2 does not carry O_CLOEXEC, so standard error outlives execv while both
    // original pipe ends close.
    dup2(errors[1], 2);
    if (slave > 2) close(slave);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("WINEPREFIX", NATTER_WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    std::vector<char*> args;
    for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent gives up its copies of the child's ends; with them open, ReadWaiting would never
  // see the end of the console or of standard error.
  close(slave);
  close(errors[1]);
  errorsFd_ = errors[0];
  SetNonBlocking(master_);
  SetNonBlocking(errorsFd_);
}

void WineVisit::Send(std::string_view bytes) {
  while (!bytes.empty() && socket_ >= 0) {
    const ssize_t put = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // Pumping while the send buffer is full takes in the other side's output, so that two full
      // directions cannot hold each other up.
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
  // Controls are kept, since the terminal needs the escape sequences among them; received_ holds
  // the bytes before conversion.
  const std::string text = Cp437ToUtf8(bytes, Controls::Kept);
  vterm_input_write(vterm_, text.data(), text.size());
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
    // Bytes that came before the close are still fed below. The descriptor itself stays open until
    // HangUp or the destructor closes it.
    closed_ = !ReadWaiting(socket_, bytes);
    if (!bytes.empty()) Feed(bytes);
  }
  if (master_ >= 0) {
    const std::size_t before = console_.size();
    const bool open = ReadWaiting(master_, console_);
    // Only the bytes added by this call go to the terminal, which has already taken in those
    // before them.
    vterm_input_write(consoleVterm_, console_.data() + before, console_.size() - before);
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
  const Deadline deadline(seconds);
  while (!ready(Screen())) {
    if (deadline.Passed()) return false;
    Pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
}

bool WineVisit::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds);
}

bool WineVisit::WaitForBytes(std::string_view bytes, double seconds) {
  const Deadline deadline(seconds);
  while (received_.find(bytes) == std::string::npos) {
    if (deadline.Passed()) return false;
    Pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
}

bool WineVisit::WaitForClose(double seconds) {
  const Deadline deadline(seconds);
  while (!closed_ && !deadline.Passed()) Pump(std::min(deadline.MillisecondsLeft(), 50));
  return closed_;
}

ScreenGrid WineVisit::Screen() const {
  return GridOf(vterm_);
}

ScreenGrid WineVisit::ConsoleScreen() const {
  return GridOf(consoleVterm_);
}

bool WineVisit::WaitForConsoleText(const std::string& text, double seconds) {
  const Deadline deadline(seconds);
  while (ConsoleScreen().FindRow(text) == 0) {
    if (deadline.Passed()) return false;
    Pump(std::min(deadline.MillisecondsLeft(), 50));
  }
  return true;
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
  const Deadline deadline(seconds);
  ExitStatus status;
  while (!status.ended && !deadline.Passed()) {
    // Output is taken in while waiting, since a program blocked on a full terminal or pipe would
    // never end.
    Pump(20);
    status = WaitForChild(child_, 0);
  }
  ended_ = status.ended;
  // Picks up what was written between the last Pump and the exit.
  Pump(0);
  return status;
}

}  // namespace e2e
