// SPDX-License-Identifier: MIT
// Any bytes through the local ANSI interpreter, cut into texts of any length:
// the cursor stays inside the text area, the status line on row 25 is never
// touched and the colours stay PC colours. The input's first two bytes put
// the cursor anywhere (row 25 included), the third gives the length of the
// texts (0: one text), the rest are the bytes shown.
#include <array>
#include <cstdint>

#include "door/door.h"
#include "door/terminal/local_ansi.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Row = std::array<platform::Cell, platform::Screen::kColumns>;

constexpr int kStatusRow = platform::Screen::kRows;

void DrawStatusLine(platform::Console& console) {
  console.SetColour(0, 7);
  console.SetCursor(kStatusRow, 1);
  console.Print(" Fernhollow   status line   the sysop's row, never the caller's");
}

void CheckConsole(const platform::Console& console, const DoorState& state, const Row& status) {
  FUZZ_CHECK(console.Row() >= 1 && console.Row() <= kTextAreaRows);
  FUZZ_CHECK(console.Column() >= 1 && console.Column() <= platform::Screen::kColumns);
  FUZZ_CHECK(console.View().cells[kStatusRow - 1] == status);
  FUZZ_CHECK(console.Foreground() >= 0 && console.Foreground() <= 15);
  FUZZ_CHECK(console.Background() >= 0 && console.Background() <= 7);
  FUZZ_CHECK(state.ansiAttribute == 0 || state.ansiAttribute == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::Bytes(data, size);
  const int row = fuzz::TakeByte(input) % platform::Screen::kRows + 1;
  const int column = fuzz::TakeByte(input) % platform::Screen::kColumns + 1;
  const std::size_t length = fuzz::TakeByte(input);

  fakes::FakeHost fake;
  platform::Console& console = fake.console;
  console.SetTextArea(kTextAreaRows);
  DrawStatusLine(console);
  const Row status = console.View().cells[kStatusRow - 1];
  console.SetColour(7, 0);
  console.SetCursor(row, column);

  DoorState state{};
  std::size_t bytesSeen = 0;
  while (!input.empty()) {
    const std::string_view text = input.substr(0, length == 0 ? input.size() : length);
    input.remove_prefix(text.size());
    InterpretAnsi(console, state, text, [&bytesSeen] {
      ++bytesSeen;
      return false;
    });
    CheckConsole(console, state, status);
  }
  // The carrier test runs before every byte.
  FUZZ_CHECK(bytesSeen == size - std::min<std::size_t>(size, 3));
  return 0;
}
