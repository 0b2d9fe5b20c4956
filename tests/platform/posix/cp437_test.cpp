/*
 * Checks the PC character set in both directions, from byte to Unicode glyph and back, and the
 * encoding of a code point as UTF-8. Each test builds its own inputs and shares no state, so they
 * can run in any order.
 */
#include "platform/posix/cp437.h"

#include <gtest/gtest.h>

namespace platform::posix {
namespace {

TEST(Cp437, GlyphsOfThePcScreen) {
  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0D, U'♪'}, {0x14, U'¶'}, {0x1F, U'▼'}, {0x41, U'A'},
      {0x7F, U'⌂'}, {0x82, U'é'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xDB, U'█'},
      {0xDE, U'▐'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(c.byte)), c.glyph);
  }
}

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph) {
  // Byte 0 shows as a space, and a space comes back as 0x20, so the round trip can hold only from
  // 1 up.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);
  EXPECT_EQ(Cp437FromUnicode(U'中'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);  // the euro sign came later
}

TEST(Cp437, Utf8OfOneToFourBytes) {
  struct Case {
    char32_t codePoint;
    std::string utf8;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'é', "\xC3\xA9"},
      {U'☺', "\xE2\x98\xBA"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.codePoint);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
}  // namespace platform::posix
