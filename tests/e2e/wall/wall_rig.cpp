// SPDX-License-Identifier: MIT
#include "tests/e2e/wall/wall_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/main_config.h"
#include "common/wall_file.h"
#include "tests/e2e/golden_screen.h"
#include "tests/e2e/process_tools.h"

namespace wallrig {
namespace {

// Builds a wall of awkward records, loads the screen that wall should give, and compares screens
// cell by cell. HostileWall joins its entries from Entry, which makes two records of each: a
// heading with the name and verb, then the text. HostileGolden merges glyph rows with a colour
// file whose two-character cells have the format ColourRows writes. Glyphs splits those rows so
// that one multi-byte character fills one column, and ExpectCellAs compares a single cell.
std::string Entry(const std::string& name, char action, const std::string& text) {
  return AsRecord("`%" + name + " " + std::string(VerbOfAction(std::string(1, action)))) +
         AsRecord("`0" + text);
}

// Takes only the lower-case digits ColourRows writes: '7' gives 7 and 'c' gives 12.
int HexValue(char c) {
  return c >= 'a' ? c - 'a' + 10 : c - '0';
}

}  // namespace

std::string NatterwallProgram() {
  return NATTERWALL_PROGRAM;
}

std::string Natterwall(const std::vector<std::string>& arguments, int* status) {
  std::vector<std::string> argv{NatterwallProgram()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return e2e::RunCommand(argv, status);
}

std::string HostileWall() {
  std::string everyColour;
  for (const char code : std::string("1234567890!@#$%x"))
    everyColour += std::string("`") + code + "#";
  // The lone backtick after the rainbow ends that text with a code that has no character. In
  // "Cut", 70 signs and five bytes of an escape sequence follow "`0", 77 bytes in all, and the
  // sequence never gets its final letter.
  return Entry("Box", '6',
               "\xC9\xCD\xCD\xCD\xBB \xBA\xB0\xB1\xB2\xDB\xBA \xC8\xCD\xCD\xCD\xBC \xB3\xC4\xC5") +
         Entry("Rainbow", '5', everyColour + "`") +
         Entry("<script>alert(1)</script>", '2', "&amp; &lt; \"quoted\" 'single' <b>bold</b>") +
         Entry("Esc", '1', "\x1b[1;44mblue\x1b[0m \x1b[5Cright\x1b[K \x1b[31mred\x1b[1m") +
         Entry("Ctrl", '7', "\x01\x02\x03 bell\x07 del\x7f \x0c\x1a") +
         Entry("Back", '8', "abc\b\bXY\ngone?") +
         Entry("Cut", '9', std::string(70, '=') + "\x1b[1;3") +
         Entry("Last & \"best\"", '3', "`%bright `8dark `@red `$yellow");
}

e2e::ScreenGrid HostileGolden() {
  const std::vector<std::string> rows = e2e::GoldenScreen("hostile_wall");
  std::ifstream file(std::string(NATTER_SCREENS_DIRECTORY) + "/hostile_wall.colours");
  std::vector<std::string> colours;
  for (std::string line; std::getline(file, line);) colours.push_back(line);
  e2e::ScreenGrid grid(25, 80);
  for (int row = 1; row <= 25 && row <= static_cast<int>(rows.size()); ++row) {
    const std::vector<std::string> glyphs = Glyphs(rows[static_cast<std::size_t>(row - 1)]);
    for (int column = 1; column <= 80; ++column) {
      e2e::Cell& cell = grid.At(row, column);
      if (column <= static_cast<int>(glyphs.size()))
        cell.glyph = glyphs[static_cast<std::size_t>(column - 1)];
      // The "" arm makes the conditional yield a temporary string, which this reference keeps
      // alive for the loop body.
      const std::string& line =
          row <= static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(row - 1)] : "";
      const std::size_t at = static_cast<std::size_t>(column - 1) * 2;
      // Both characters must be there: column 3 reads offsets 4 and 5. Past a short line the cell
      // keeps the grid's initial colours.
      if (at + 1 < line.size()) {
        cell.fg = line[at] == '.' ? e2e::colour::kDefault : HexValue(line[at]);
        cell.bg = line[at + 1] == '.' ? e2e::colour::kDefault : HexValue(line[at + 1]);
      }
    }
  }
  return grid;
}

std::string ColourRows(const e2e::ScreenGrid& screen) {
  std::string text;
  const char* hex = "0123456789abcdef";
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const e2e::Cell& cell = screen.At(row, column);
      // The mask keeps the index within the sixteen digits.
      text += cell.fg < 0 ? '.' : hex[cell.fg & 15];
      text += cell.bg < 0 ? '.' : hex[cell.bg & 15];
    }
    text += '\n';
  }
  return text;
}

void ExpectCellAs(const e2e::Cell& got, const e2e::Cell& want, int row, int column) {
  const auto black = [](int colour) {
    return colour == e2e::colour::kBlack || colour == e2e::colour::kDefault;
  };
  EXPECT_EQ(got.glyph, want.glyph) << "row " << row << " column " << column;
  if (want.glyph != " ") {
    EXPECT_EQ(got.fg, want.fg) << "foreground, row " << row << " column " << column;
  }
  // Skipped only when both sides count as black: kDefault against kBlack passes, kDefault against
  // kRed still fails.
  if (!(black(want.bg) && black(got.bg))) {
    EXPECT_EQ(got.bg, want.bg) << "background, row " << row << " column " << column;
  }
}

std::vector<std::string> Glyphs(const std::string& text) {
  std::vector<std::string> glyphs;
  for (std::size_t at = 0; at < text.size();) {
    // Unsigned, since a negative char would pass as below 0x80 and split a multi-byte glyph. A
    // lead of 0xE2 gives three bytes.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(text.substr(at, length));
    at += length;
  }
  return glyphs;
}

}  // namespace wallrig
