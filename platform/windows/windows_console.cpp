// SPDX-License-Identifier: MIT
#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/cp437.h"
#include "platform/windows/windows_keys.h"

namespace platform::windows {

namespace {

// Records read per look at the console: enough for a pasted line, bounded so
// that a flood cannot hold the program.
constexpr DWORD kRecordsPerRead = 64;
// With 64 records a read, one look takes at most 1024 records; the rest stay in the console's
// queue for the next look.
constexpr int kMaxReadsPerLook = 16;

// What the crash filter needs to put the console back; set while the display
// or the keyboard runs.
struct Rescue {
  // A null handle means there is nothing to put back for that half. The fields are atomic because
  // a crash filter runs on whichever thread failed.
  std::atomic<HANDLE> output{nullptr};
  std::atomic<WORD> attributes{7};
  std::atomic<HANDLE> input{nullptr};
  std::atomic<DWORD> inputMode{0};
};
Rescue rescue;

// Foreground takes the low four bits and background the three above them: 14 on 1 gives 0x1E. The
// mask drops a background's fourth bit, so 9 is drawn as 1 and never spills into the next bit.
WORD Attribute(const Cell& cell) {
  return static_cast<WORD>((cell.foreground & 15) | ((cell.background & 7) << 4));
}

// Character 0 becomes a space, so an untouched cell shows as blank in its own background colour.
CHAR_INFO CellInfo(const Cell& cell) {
  CHAR_INFO info{};
  const char32_t glyph = cell.character == 0 ? U' ' : Cp437Glyph(cell.character);
  info.Char.UnicodeChar = static_cast<WCHAR>(glyph);
  info.Attributes = Attribute(cell);
  return info;
}

bool SameRow(const Screen& a, const Screen& b, int row) {
  return a.cells[static_cast<std::size_t>(row)] == b.cells[static_cast<std::size_t>(row)];
}

// Blanks the console window in the console's own colours.
void ClearWindow(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  // The window's edges are inclusive, so columns 0 to 79 give a width of 80.
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    DWORD written = 0;
    const COORD start{info.srWindow.Left, row};
    FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(width), start, &written);
    FillConsoleOutputAttribute(output, info.wAttributes, static_cast<DWORD>(width), start,
                               &written);
  }
}

}  // namespace

void WindowsDisplay::Start() {
  if (active_) return;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == nullptr || output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(output, &info)) {
    return;
  }
  output_ = output;
  attributes_ = info.wAttributes;
  // The grid is anchored to the visible window, not to the buffer's top, so the scrollback above
  // it is left alone.
  originRow_ = info.srWindow.Top;
  originColumn_ = info.srWindow.Left;
  // The colours are stored before the handle, since a handle that is not null tells
  // RescueConsoleNow that the colours beside it are valid.
  rescue.attributes.store(attributes_);
  rescue.output.store(output);
  painted_ = false;
  active_ = true;
}

void WindowsDisplay::Render(const Screen& screen) {
  if (!active_) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) {
    active_ = false;  // the console went away: nothing more is shown
    rescue.output.store(nullptr);
    return;
  }
  if (!painted_) ClearWindow(output_, info);
  std::array<CHAR_INFO, Screen::kColumns> row{};
  for (int index = 0; index < Screen::kRows; ++index) {
    // Until the first picture is painted, last_ does not describe the console, so no row may be
    // skipped.
    if (painted_ && SameRow(screen, last_, index)) continue;
    const auto& cells = screen.cells[static_cast<std::size_t>(index)];
    std::transform(cells.begin(), cells.end(), row.begin(), CellInfo);
    const SHORT top = static_cast<SHORT>(originRow_ + index);
    SMALL_RECT region{originColumn_, top, static_cast<SHORT>(originColumn_ + Screen::kColumns - 1),
                      top};
    // The console clips a region past its buffer itself.
    WriteConsoleOutputW(output_, row.data(), COORD{Screen::kColumns, 1}, COORD{0, 0}, &region);
  }
  // The screen's cursor counts from 1: row 1, column 1 lands exactly on the origin.
  const COORD cursor{static_cast<SHORT>(originColumn_ + screen.cursorColumn - 1),
                     static_cast<SHORT>(originRow_ + screen.cursorRow - 1)};
  SetConsoleCursorPosition(output_, cursor);
  last_ = screen;
  painted_ = true;
}

// Clearing active_ first makes a second call do nothing, so the destructor may follow an explicit
// Finish.
void WindowsDisplay::Finish() {
  if (!active_) return;
  active_ = false;
  rescue.output.store(nullptr);
  SetConsoleTextAttribute(output_, attributes_);
  // On the last row the line break moves later output below the picture instead of over it.
  if (painted_ && last_.cursorRow == Screen::kRows) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
  }
}

bool WindowsKeyboard::HasTerminal() const {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails on a file or pipe, which is how redirected input is told from a console.
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
}

void WindowsKeyboard::Start() {
  if (started_) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
  input_ = input;
  savedMode_ = mode;
  // As with the display, the saved mode goes in before the handle that makes it count.
  rescue.inputMode.store(mode);
  rescue.input.store(input);
  // Key by key, no echo, no quick-edit selection that would freeze the
  // program; Ctrl-C stays a control event.
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS);
  started_ = true;
}

void WindowsKeyboard::Stop() {
  if (!started_) return;
  started_ = false;
  rescue.input.store(nullptr);
  SetConsoleMode(input_, savedMode_);
}

// Returns at once, with an empty string when no key is queued.
std::string WindowsKeyboard::ReadKey() {
  Pump();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool WindowsKeyboard::KeyWaiting() {
  Pump();
  return !keys_.empty();
}

// Reads every record the console holds, so that its handle is signalled
// again only by new input; records other than key presses are dropped.
void WindowsKeyboard::Pump() {
  if (!started_) return;
  for (int pass = 0; pass < kMaxReadsPerLook; ++pass) {
    DWORD pending = 0;
    // ReadConsoleInputW blocks on an empty queue, so the count is checked before each read.
    if (!GetNumberOfConsoleInputEvents(input_, &pending) || pending == 0) return;
    std::array<INPUT_RECORD, kRecordsPerRead> records{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records.data(), kRecordsPerRead, &count)) return;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      const DWORD state = event.dwControlKeyState;
      const ConsoleKey key{event.wVirtualKeyCode, static_cast<char16_t>(event.uChar.UnicodeChar),
                           (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                           (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
      const std::string dosKey = DosKey(key);
      // Keys without a DOS form are not queued, so an empty string from ReadKey can only mean that
      // no key waits.
      if (dosKey.empty()) continue;
      // A held key may arrive as one record with a count: 3 queues the key three times, and 0
      // still queues it once.
      for (WORD repeat = 0; repeat < std::max<WORD>(event.wRepeatCount, 1); ++repeat) {
        keys_.push_back(dosKey);
      }
    }
  }
}

// Works from the rescue record alone, without touching the display or keyboard objects, and treats
// output and input separately, so either can be restored when the other never started.
void RescueConsoleNow() {
  if (HANDLE output = rescue.output.load())
    SetConsoleTextAttribute(output, rescue.attributes.load());
  if (HANDLE input = rescue.input.load()) SetConsoleMode(input, rescue.inputMode.load());
}

}  // namespace platform::windows
