// SPDX-License-Identifier: MIT
#include "tests/e2e/tmux_screen.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

constexpr const char* kSession = "e2e";
// The pane runs its command with /bin/sh, not the user's login shell, which
// may run no command at all (nologin) or print before it: bash warns on the
// first line when LC_ALL names a locale the system lacks, as on a fresh
// Debian without the locales package, and that line would push a program
// that does not clear the screen down by a row.
constexpr const char* kConfiguration =
    "set -g default-shell /bin/sh\n"
    "set -g status off\n"
    "set -g default-terminal screen\n"
    "set -g history-limit 100\n";

// The SGR state of a capture: palette indexes in ANSI order, -1 default.
struct Pen {
  bool bold = false;
  int fg = -1;
  int bg = -1;
};

// Splits at each separator; an empty field counts as 0, because from_chars then leaves the value
// untouched. So "1;31" gives 1 and 31, and an empty text gives a single 0, which ApplySgr takes as
// a reset.
std::vector<int> SgrParameters(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";:", start);
    if (end == std::string_view::npos) end = text.size();
    int value = 0;
    std::from_chars(text.data() + start, text.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

// Applies one SGR sequence's parameters to the pen.
void ApplySgr(std::string_view parameters, Pen& pen) {
  const std::vector<int> p = SgrParameters(parameters);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0)
      pen = Pen{};
    else if (v == 1)
      pen.bold = true;
    else if (v == 22)
      pen.bold = false;
    else if (v >= 30 && v <= 37)
      pen.fg = v - 30;
    else if (v == 39)
      pen.fg = -1;
    else if (v >= 40 && v <= 47)
      pen.bg = v - 40;
    else if (v == 49)
      pen.bg = -1;
    else if (v >= 90 && v <= 97)
      pen.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107)
      pen.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[i + 2];
      // Steps over the 5 and the index, which would otherwise be read as codes of their own: the
      // last 1 of 38;5;1 would turn bold on.
      i += 2;
    }
  }
}

Cell CellOf(std::string glyph, const Pen& pen) {
  Cell cell;
  cell.glyph = std::move(glyph);
  // Bold is worked in here and not in ApplySgr, so that the order of the codes does not matter and
  // a later 22 gives the base colour back. Bold on index 4 becomes 12; the default, -1, stays as
  // it is.
  const int fg = (pen.bold && pen.fg >= 0 && pen.fg < 8) ? pen.fg + 8 : pen.fg;
  cell.fg = PcColourOfAnsi(fg);
  cell.bg = PcColourOfAnsi(pen.bg);
  return cell;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

ScreenGrid ParseCapture(std::string_view capture, int rows, int columns) {
  ScreenGrid grid(rows, columns);
  Pen pen;
  int row = 1;
  int column = 1;
  std::size_t i = 0;
  while (i < capture.size() && row <= rows) {
    const char c = capture[i];
    if (c == '\n') {
      ++row;
      column = 1;
      ++i;
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      // The search stops at the letter that ends the sequence. Only m changes the pen; the others
      // are skipped whole, and a sequence cut off by the end of the capture ends the parse.
      const std::size_t end = capture.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (end == std::string_view::npos) break;
      if (capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
    } else {
      const std::size_t length = Utf8Length(static_cast<unsigned char>(c));
      if (column <= columns)
        grid.At(row, column) = CellOf(std::string(capture.substr(i, length)), pen);
      ++column;
      i += length;
    }
  }
  return grid;
}

TmuxScreen::TmuxScreen(const std::string& directory, const std::vector<std::string>& command,
                       int rows, int columns)
    : runDirectory_(MakeTempDirectory("natter-tmux-")),
      socket_(runDirectory_ + "/socket"),
      rows_(rows),
      columns_(columns) {
  std::ofstream(runDirectory_ + "/tmux.conf") << kConfiguration;
  // The keys that signal the terminal's process group (Ctrl-C, Ctrl-\) reach
  // the shell too: it waits for the program and records its status, as bash
  // does by itself, where sh would end on the spot.
  std::string line = "trap : INT QUIT; ";
  for (const std::string& word : command) line += ShellQuote(word) + " ";
  const std::string run = ShellQuote(runDirectory_);
  line += "; echo $? > " + run + "/status.new; mv " + run + "/status.new " + run +
          "/status; exec sleep 600";
  Tmux({"new-session", "-d", "-s", kSession, "-x", std::to_string(columns), "-y",
        std::to_string(rows), "-c", directory, line});
}

TmuxScreen::~TmuxScreen() {
  // The pane's program ends with the server's hang-up. One that does not (a
  // sanitizer's leak check at exit can hang once its terminal is gone) is
  // ended by its id, so that no test leaves a process spinning behind it.
  const pid_t shell = static_cast<pid_t>(std::stol("0" + Format("#{pane_pid}")));
  const pid_t program = shell > 0 ? ChildOf(shell) : 0;
  Tmux({"kill-server"});
  EndWithin(program, 5);
  EndWithin(shell, 5);
  RemoveTree(runDirectory_);
}

std::vector<std::string> TmuxScreen::TmuxArguments(std::vector<std::string> arguments) const {
  std::vector<std::string> all = {"tmux", "-u", "-S", socket_, "-f", runDirectory_ + "/tmux.conf"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

std::string TmuxScreen::Tmux(std::vector<std::string> arguments) {
  return RunCommand(TmuxArguments(std::move(arguments)));
}

void TmuxScreen::Type(std::string_view text) {
  // With -l tmux does not look up key names: "Enter" is typed as five letters here, but is one key
  // in Press.
  Tmux({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TmuxScreen::Press(std::string_view key) {
  Tmux({"send-keys", "-t", kSession, std::string(key)});
}

void TmuxScreen::Resize(int rows, int columns) {
  Tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // Capture sizes its grid by these, so they must follow the pane's size.
  rows_ = rows;
  columns_ = columns;
}

ScreenGrid TmuxScreen::Capture() {
  return ParseCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession}), rows_, columns_);
}

bool TmuxScreen::WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds,
                         ScreenGrid* last) {
  const Deadline deadline(seconds);
  while (true) {
    ScreenGrid screen = Capture();
    const bool done = ready(screen);
    if (last != nullptr) *last = screen;
    if (done) return true;
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxScreen::WaitForText(const std::string& text, double seconds, ScreenGrid* last) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds, last);
}

void TmuxScreen::ExpectSoon(const ScreenChecks& checks, double seconds, ScreenGrid* last) {
  ScreenGrid screen(25, 80);
  WaitFor([&checks](const ScreenGrid& s) { return ChecksPass(checks, s); }, seconds, &screen);
  checks(screen);
  if (last != nullptr) *last = screen;
}

ExitStatus TmuxScreen::WaitForExit(double seconds) {
  const Deadline deadline(seconds);
  while (true) {
    std::ifstream file(runDirectory_ + "/status");
    int code = 0;
    // A shell reports a death by signal n as 128 + n: 139 becomes signal 11, while 3 stays exit
    // code 3. An empty or absent file fails the read and is tried again.
    if (file >> code) return ExitStatus{true, code < 128, code < 128 ? code : code - 128};
    if (deadline.Passed()) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::set<std::string> TmuxScreen::TerminalModes() {
  std::istringstream modes(RunCommand({"stty", "-a", "-F", Format("#{pane_tty}")}));
  return {std::istream_iterator<std::string>(modes), {}};
}

pid_t TmuxScreen::ProgramPid() {
  // The pane runs a shell, which runs the program as its child.
  return ChildOf(static_cast<pid_t>(std::stol("0" + Format("#{pane_pid}"))));
}

std::string TmuxScreen::Format(std::string_view format) {
  std::string value = Tmux({"display-message", "-p", "-t", kSession, std::string(format)});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool TmuxScreen::WaitForFormat(std::string_view format, std::string_view expected,
                               double seconds) {
  const Deadline deadline(seconds);
  while (Format(format) != expected) {
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace e2e
