/*
 * Checks the conversion from code page 437 to UTF-8 by sample glyphs, by door output in which only
 * the high bytes may change, and by a sweep over the whole upper half.
 */
#include "tools/demo_bbs/cp437_utf8.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437ToUtf8, GivesThePcGlyphsOfTheUpperHalf) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x80, "Ç"}, {0x9E, "₧"}, {0xA8, "¿"}, {0xB0, "░"}, {0xB1, "▒"},      {0xB2, "▓"},
      {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xDB, "█"}, {0xDF, "▀"},      {0xE0, "α"},
      {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(bbs::Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
  }
}

TEST(Cp437ToUtf8, LeavesControlsAndAsciiAlone) {
  const std::string door = "\x1B[1;37m\xB0\xB1 Natterboard\r\n\b \b\x07";
  EXPECT_EQ(bbs::Cp437ToUtf8(door), "\x1B[1;37m░▒ Natterboard\r\n\b \b\x07");
}

TEST(Cp437ToUtf8, MapsEveryHighByteToADistinctNonAsciiGlyph) {
  std::set<char32_t> glyphs;
  // An int counter, since an unsigned char would wrap from 0xFF to 0 and never end the loop.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t glyph = bbs::Cp437Glyph(static_cast<unsigned char>(byte));
    // The lowest glyph is the no-break space U+00A0, which 0xFF gives.
    EXPECT_GE(glyph, 0xA0u) << byte;
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 128u);
}

}  // namespace
