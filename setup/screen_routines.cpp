// SPDX-License-Identifier: MIT
// The shared screen routines and the keyboard waits of the setup utility.
#include "setup/screen_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/text.h"

namespace {

constexpr int kScreenWidth = 80;
constexpr std::size_t kLongestCentred = 79;
constexpr int kEnter = 13;
constexpr int kBlank = 32;
constexpr int kEsc = 27;
constexpr int kUp = 72;    // the Up arrow's scan code, also a typed capital H
constexpr int kDown = 80;  // the Down arrow's scan code, also a typed capital P
constexpr char kBackspace = 8;
constexpr char kDelete = 127;
// The marker changes colour once this many seconds have passed.
constexpr double kColourStep = 0.1;
// Sleeping a little past the step makes the next pass see it as passed.
constexpr double kStepMargin = 0.001;
// The longest sleep while waiting for a key; a key or a stop wakes it sooner.
constexpr double kKeyWaitSeconds = 60;
// The keyboard's type-ahead buffer held fifteen keystrokes.
constexpr int kTypeAhead = 15;
// Ended by the host's stop request (as a shell reports an interrupt).
constexpr int kStoppedStatus = 130;
constexpr int kFileErrorStatus = 1;

// Yellow, light green, light red, light magenta, and round again.
int NextMarkerColour(int colour) {
  switch (colour) {
    case 14:
      return 10;
    case 13:
      return 14;
    case 12:
      return 13;
    default:
      return 12;
  }
}

void StopIfRequested(Setup& setup) {
  if (setup.host.waiter.StopRequested()) setup.host.process.Exit(kStoppedStatus);
}

// Shows the screen and sleeps until a key comes or the marker's next colour
// step is due.
void SleepUntilColourStep(Setup& setup, double lastChange) {
  StopIfRequested(setup);
  const double elapsed = std::abs(setup.host.clock.Monotonic() - lastChange);
  setup.host.console.Present();
  setup.host.waiter.WaitForInput(std::max(kColourStep - elapsed, 0.0) + kStepMargin);
}

void BlankMarker(platform::Console& console, int row, int column) {
  console.SetCursor(row, column);
  console.Print(" ");
}

// F11's scan code. F7 to F10 arrive as the codes of A to D (65 to 68); F11 is
// taken as the next one, E, so that the function keys name items 1 to 5 in a
// row.
constexpr int kF11 = 133;
constexpr int kLetterE = 69;

// The item a key's letter names (A or a is 1); 0 for no key.
int LetterItem(const std::string& key) {
  if (key.empty()) return 0;
  const int code = static_cast<unsigned char>(UpperCase(key.substr(key.size() - 1))[0]);
  if (key.size() == 2 && key[0] == 0 && code == kF11) return kLetterE - 64;
  return code - 64;
}

bool IsTypedCharacter(const std::string& key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) >= kBlank && key[0] != kDelete;
}

// Takes the last character off the line and off the screen.
void EraseLastCharacter(platform::Console& console, Text& line) {
  if (line.empty()) return;
  line.pop_back();
  int row = console.Row();
  int column = console.Column() - 1;
  if (column < 1) {
    column = kScreenWidth;
    row = std::max(row - 1, 1);
  }
  console.SetCursor(row, column);
  console.Print(" ");
  console.SetCursor(row, column);
}

}  // namespace

Text CenterText(std::string_view text) {
  const std::string_view cut = text.substr(0, kLongestCentred);
  const std::size_t blanks = (kScreenWidth - cut.size()) / 2;
  return Text(blanks, ' ') + Text(cut);
}

void ShowItemLabel(Setup& setup, std::string_view label) {
  platform::Console& console = setup.host.console;
  for (std::size_t i = 0; i < label.size(); ++i) {
    console.SetForeground(i == 1 ? 12 : 15);
    console.Print(label.substr(i, 1));
  }
  console.SetForeground(15);
}

void ShowMenuItem(Setup& setup, std::string_view label, std::string_view text) {
  platform::Console& console = setup.host.console;
  console.Print(setup.state.MenuIndent);
  ShowItemLabel(setup, label);
  console.SetForeground(10);
  console.PrintLine(text);
}

int ChooseItem(Setup& setup, int count, int topRow) {
  platform::Console& console = setup.host.console;
  platform::Clock& clock = setup.host.clock;
  const int markerColumn = static_cast<int>(setup.state.MenuIndent.size()) - 1;
  // Start on item 1 with a yellow marker.
  int current = 1;
  int colour = 14;
  double lastChange = clock.Monotonic();
  while (true) {
    // To the marker's place beside the current item.
    console.SetCursor(topRow + current, markerColumn);
    // The next colour once a tenth of a second has passed.
    if (std::abs(clock.Monotonic() - lastChange) > kColourStep) {
      lastChange = clock.Monotonic();
      colour = NextMarkerColour(colour);
    }
    // The marker, a dollar sign in its colour.
    console.SetForeground(colour);
    console.Print("$");
    // One key without waiting; of an extended key only its scan code counts.
    const std::string key = setup.host.keyboard.ReadKey();
    const int code = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    // Enter or a blank takes the current item.
    if (code == kEnter || code == kBlank) return current;
    // A letter takes its item: A is 1, B is 2, and so on.
    const int letter = LetterItem(key);
    if (letter >= 1 && letter <= count) return letter;
    // The arrows move the marker round; Esc gives 0.
    if (code == kUp) {
      BlankMarker(console, topRow + current, markerColumn);
      current = current - 1 < 1 ? count : current - 1;
    } else if (code == kDown) {
      BlankMarker(console, topRow + current, markerColumn);
      current = current + 1 > count ? 1 : current + 1;
    } else if (code == kEsc) {
      return 0;
    } else if (key.empty()) {
      // Nothing pressed: sleep until a key or the next colour step.
      SleepUntilColourStep(setup, lastChange);
    }
  }
}

void WaitForEnter(Setup& setup) {
  // Empty the type-ahead, so that only a key pressed from now on counts.
  for (int i = 0; i < kTypeAhead; ++i) setup.host.keyboard.ReadKey();
  // The prompt, in light red.
  setup.host.console.SetColour(12, 0);
  setup.host.console.PrintLine(CenterText("Press <enter> to continue"));
  // Every key but Enter is thrown away.
  while (WaitForKey(setup) != std::string(1, static_cast<char>(kEnter))) {
  }
}

std::string WaitForKey(Setup& setup) {
  while (true) {
    StopIfRequested(setup);
    std::string key = setup.host.keyboard.ReadKey();
    if (!key.empty()) return key;
    setup.host.console.Present();
    setup.host.waiter.WaitForInput(kKeyWaitSeconds);
  }
}

Text ReadLine(Setup& setup) {
  platform::Console& console = setup.host.console;
  Text line;
  while (true) {
    const std::string key = WaitForKey(setup);
    if (key == "\r") {
      console.Print("\r");
      return line;
    }
    if (key.size() == 1 && key[0] == kBackspace) {
      EraseLastCharacter(console, line);
    } else if (IsTypedCharacter(key)) {
      line += key;
      console.Print(key);
    }
  }
}

char ReadYesNo(Setup& setup) {
  while (true) {
    const std::string key = WaitForKey(setup);
    if (key == "Y" || key == "y") return 'Y';
    if (key == "N" || key == "n") return 'N';
  }
}

void StopOnFileError(Setup& setup, platform::FileError error) {
  platform::Console& console = setup.host.console;
  const std::string_view message = platform::Describe(error);
  // The message stands on a line of its own.
  if (console.Column() != 1) console.Print("\r");
  console.PrintLine(message);
  console.Present();
  if (console.Displayed()) {
    setup.host.process.ReportAfterScreen(message);
  } else {
    setup.host.process.ReportLine(message);
  }
  setup.host.process.Exit(kFileErrorStatus);
}
