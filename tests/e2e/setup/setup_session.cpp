// SPDX-License-Identifier: MIT
#include "tests/e2e/setup/setup_session.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace setup_e2e {

std::string SetupProgram() {
  return NATTER_SETUP_PROGRAM;
}
std::string DoorProgram() {
  return NATTER_DOOR_PROGRAM;
}

std::vector<std::string> DefaultLinkLines(const std::string& location,
                                          const std::vector<std::string>& maps) {
  std::vector<std::string> lines{location};
  lines.insert(lines.end(), maps.begin(), maps.end());
  // Six settings follow the maps, one for each of the six Enters with which the round-trip tests
  // accept the defaults.
  for (const char* setting : {"N81", "0", "3", "1", "1", "0"}) lines.emplace_back(setting);
  return lines;
}

std::string Centred(const std::string& text) {
  // An odd remainder goes to the right: 21 characters get (80 - 21) / 2 = 29 blanks in front.
  // Nothing is added behind the text, as rows are compared without trailing blanks. The
  // subtraction is unsigned, so `text` must not exceed 80 bytes.
  return std::string((80 - text.size()) / 2, ' ') + text;
}

void ExpectText(const ScreenGrid& screen, int row, int column, std::string_view text, int fg) {
  EXPECT_EQ(screen.Span(row, column, static_cast<int>(text.size())), text)
      << "row " << row << " column " << column << "\n"
      << screen.Dump();
  // Bytes are counted as columns here, so `text` has to be ASCII: with `column` 5, byte 3 is
  // looked up in column 8. The colours are checked even when the text above did not match.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    const int c = column + static_cast<int>(i);
    EXPECT_EQ(screen.At(row, c).fg, fg)
        << "row " << row << " column " << c << " '" << text[i] << "' of \"" << text << "\"";
  }
}

void ExpectBlankFrom(const ScreenGrid& screen, int first) {
  for (int row = first; row <= screen.rows(); ++row) {
    EXPECT_EQ(screen.Row(row), "") << "row " << row << "\n" << screen.Dump();
  }
}

std::optional<ProcessUse> UseOf(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  ProcessUse use;
  std::ifstream io(base + "/io");
  std::string key;
  long long value = 0;
  bool found = false;
  // Each line is a name and a number. The name keeps its colon, hence "wchar:" below. A file that
  // cannot be opened leaves `found` false.
  while (io >> key >> value) {
    if (key == "wchar:") {
      use.bytesWritten = value;
      found = true;
    }
  }
  std::ifstream statFile(base + "/stat");
  std::stringstream stat;
  stat << statFile.rdbuf();
  const std::string text = stat.str();
  // The command's name stands in parentheses and may itself hold blanks or a ')', so only the last
  // ')' marks where the countable fields begin.
  const std::size_t close = text.rfind(')');
  if (!found || close == std::string::npos) return std::nullopt;
  // After the command's name: state, then fields 4 to 13, then utime, stime.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Eleven reads consume fields 3 to 13, which leaves the stream at field 14, the user time, with
  // the system time behind it.
  for (int i = 3; i <= 13; ++i) fields >> field;
  long long userTicks = 0;
  long long systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) return std::nullopt;
  // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
  use.cpuSeconds =
      static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return use;
}

void SetupE2eTest::Start(int rows) {
  // The old screen goes first: its destructor stops its tmux server and program. Assignment alone
  // would start the new program while the old one still ran in the same directory. The other
  // methods use `screen_` unchecked, so a start must come before them.
  screen_.reset();
  screen_ = std::make_unique<e2e::TmuxScreen>(dir_.path(), std::vector{SetupProgram()}, rows);
}

void SetupE2eTest::StartDoor(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{DoorProgram()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  screen_.reset();
  screen_ = std::make_unique<e2e::TmuxScreen>(dir_.path(), command);
}

namespace {

::testing::AssertionResult Waited(bool ready, const std::string& what, const ScreenGrid& last) {
  if (ready) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << what << " within " << kStep << " s; last seen:\n"
                                       << last.Dump();
}

}  // namespace

::testing::AssertionResult SetupE2eTest::Await(const std::string& text, ScreenGrid* shown) {
  ScreenGrid last(25, 80);
  // `last` is filled by every capture, the one at the deadline included, so a failure shows the
  // screen as it finally stood.
  const bool ready = screen_->WaitForText(text, kStep, &last);
  if (shown != nullptr) *shown = last;
  return Waited(ready, "\"" + text + "\"", last);
}

::testing::AssertionResult SetupE2eTest::AwaitRow(int row, const std::string& text,
                                                  ScreenGrid* shown) {
  ScreenGrid last(25, 80);
  const bool ready = screen_->WaitFor(
      [&](const ScreenGrid& s) {
        // The whole row must equal `text`, where Await is content to find it within a row.
        if (row != 0) return s.Row(row) == text;
        for (int r = 1; r <= s.rows(); ++r) {
          if (s.Row(r) == text) return true;
        }
        return false;
      },
      kStep, &last);
  if (shown != nullptr) *shown = last;
  return Waited(ready, "row " + std::to_string(row) + " \"" + text + "\"", last);
}

::testing::AssertionResult SetupE2eTest::AwaitMainMenu(ScreenGrid* shown) {
  ScreenGrid last(25, 80);
  const bool ready = screen_->WaitFor(
      [](const ScreenGrid& s) {
        // Title, item (C) and marker must all stand in one capture. A menu drawn only in part, or
        // one with its marker elsewhere, keeps the test waiting, so no key is typed too early.
        return s.Row(4).find("Configuration Menu") != std::string::npos &&
               s.Row(11).find("(C) Setup other NODES") != std::string::npos &&
               s.At(9, 17).glyph == "$";
      },
      kStep, &last);
  if (shown != nullptr) *shown = last;
  return Waited(ready, "Configuration Menu", last);
}

::testing::AssertionResult SetupE2eTest::AwaitQuestion(int row, const std::string& question,
                                                       ScreenGrid* shown) {
  // One more for the trailing blank: the 40 characters of the DOOR.SYS question make 41, and the
  // cursor is then expected in column 42.
  const int length = static_cast<int>(question.size()) + 1;
  ScreenGrid last(25, 80);
  const bool ready = screen_->WaitFor(
      [&](const ScreenGrid& s) {
        // The cursor is asked for only once the text matches, by a tmux command of its own after
        // the capture.
        return s.Span(row, 1, length) == question + " " && Cursor() == std::pair{row, length + 1};
      },
      kStep, &last);
  if (shown != nullptr) *shown = last;
  const auto [cursorRow, cursorColumn] = Cursor();
  return Waited(ready,
                "question \"" + question + "\" on row " + std::to_string(row) + " (cursor at row " +
                    std::to_string(cursorRow) + " column " + std::to_string(cursorColumn) + ")",
                last);
}

::testing::AssertionResult SetupE2eTest::Exits(int code) {
  const e2e::ExitStatus status = screen_->WaitForExit(kStep);
  if (status.IsExit(code)) return ::testing::AssertionSuccess();
  // The screen can still be captured after the program has ended, because the pane's shell turns
  // into a sleep and keeps the pane open.
  return ::testing::AssertionFailure()
         << "ended with " << status.Describe() << ", not exit " << code << "\n"
         << screen_->Capture().Dump();
}

void SetupE2eTest::Enters(int times) {
  for (int i = 0; i < times; ++i) Press("Enter");
}

std::pair<int, int> SetupE2eTest::Cursor() {
  // tmux counts from 0, hence the 1 added to each below. Without an answer both numbers stay -1
  // and the result is {0, 0}, a position that no question matches.
  std::istringstream position(screen_->Format("#{cursor_y} #{cursor_x}"));
  int row = -1;
  int column = -1;
  position >> row >> column;
  return {row + 1, column + 1};
}

std::set<std::string> SetupE2eTest::TerminalModes() {
  std::istringstream words(e2e::RunCommand({"stty", "-a", "-F", screen_->Format("#{pane_tty}")}));
  return {std::istream_iterator<std::string>(words), {}};
}

pid_t SetupE2eTest::ProgramPid() {
  const std::string shell = screen_->Format("#{pane_pid}");
  // The program is the shell's child. Once it has ended, the shell becomes the sleep itself and
  // has no child, so the list is empty and `pid` stays 0.
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = 0;
  children >> pid;
  return pid;
}

}  // namespace setup_e2e
