// SPDX-License-Identifier: MIT
#include "tests/e2e/terminal_emulator.h"

#include <vterm.h>

#include <utility>

#include "tests/e2e/cp437_utf8.h"

namespace e2e {

namespace {

int ColourOf(const VTermColor& colour, bool foreground) {
  // The default flag is tested first, because a default colour also carries an index or RGB value.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return colour::kDefault;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;  // an RGB colour: never the door's
  return PcColourOfAnsi(colour.indexed.idx);
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns, bool utf8)
    : rows_(rows), columns_(columns), vterm_(vterm_new(rows, columns)) {
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
  // Bold text in colours 0 to 7 is thereby reported as 8 to 15.
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
  // libvterm keeps this pointer, so the object must stay where it is.
  vterm_output_set_callback(vterm_, &TerminalEmulator::Answer, this);
}

void TerminalEmulator::Answer(const char* bytes, std::size_t length, void* self) {
  static_cast<TerminalEmulator*>(self)->answers_.append(bytes, length);
}

std::string TerminalEmulator::TakeAnswers() {
  // Empties the store as it hands it over, so no answer is sent twice.
  return std::exchange(answers_, {});
}

TerminalEmulator::~TerminalEmulator() {
  // This also frees the screen and state, which belong to the terminal.
  vterm_free(vterm_);
}

void TerminalEmulator::Write(std::string_view text) {
  // Answer runs within this call, so replies can be taken as soon as it returns.
  vterm_input_write(vterm_, text.data(), text.size());
}

ScreenGrid TerminalEmulator::Screen() const {
  ScreenGrid grid(rows_, columns_);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
      // libvterm counts from 0 and the grid from 1: its cell 0, 0 is At(1, 1).
      Cell& out = grid.At(r + 1, c + 1);
      out.glyph = cell.chars[0] == 0 ? " " : Utf8(cell.chars[0]);
      out.fg = ColourOf(cell.fg, true);
      out.bg = ColourOf(cell.bg, false);
    }
  }
  return grid;
}

}  // namespace e2e
