// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

// Checks the conversions between CP437 bytes, Unicode and UTF-8 in both directions. Single bytes
// and code points come first, then whole strings sent to a caller, and last the two ways of
// reading what a caller types. Utf8ToCp437 takes a stream byte by byte and remembers an unfinished
// character, while TypedUnitAsCp437 judges a complete unit and converts all of it or none.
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
  // Starts at 1 because bytes 0x00 and 0x20 both show a space, and a space comes back as 0x20.
  // 0xFF still makes the round trip, as its glyph is the no-break space.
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
  // One case for each encoded length. For U+00E9 the top bits give 0xC0 | 3 = C3 and the low six
  // give 0x80 | 0x29 = A9.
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

TEST(Cp437, ACallersUtf8TerminalGetsGlyphsFrom80hAndControlsBelow) {
  // Below 80h the bytes pass unchanged, so escape sequences, CR LF and backspace still work on the
  // terminal; Cp437Glyph would turn 0x01 into a face.
  EXPECT_EQ(Cp437ToCallerUtf8("\x1B[1;37m\r\n\x08\x01 x\x7F"), "\x1B[1;37m\r\n\x08\x01 x\x7F");
  EXPECT_EQ(Cp437ToCallerUtf8("\xDB\xB0\x82\x81\xFF"),
            "\xE2\x96\x88\xE2\x96\x91\xC3\xA9\xC3\xBC\xC2\xA0");
}

TEST(Utf8ToCp437, ACharacterIsOneByteOnceItsLastByteIsIn) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  };
  // Some literals are split, as in "\xA9" "b", because a hex escape would otherwise swallow a
  // following letter from a to f.
  const Case cases[] = {
      {"ASCII and controls", "ab\r\x08\x1B", "ab\r\x08\x1B"},
      {"two-byte letters", "\xC3\xA9\xC3\xBC", "\x82\x81"},
      {"a three-byte block", "\xE2\x96\x88", "\xDB"},
      {"no CP437 form: dropped", "a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c", "abc"},
      {"a lone continuation byte", "a\xA9" "b", "ab"},
      {"a character cut short by the next", "\xC3" "a\xE2\x96" "\xC3\xA9", "a\x82"},
      {"an overlong form", "\xC0\xAF\xE0\x80\xAF", ""},
      {"a surrogate", "\xED\xA0\x80", ""},
      {"bytes that never start a character", "\xFE\xFFz", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new decoder for each case, so a character left unfinished by one can't join the bytes of
    // the next.
    Utf8ToCp437 decoder;
    std::string out;
    for (char byte : c.utf8) decoder.Feed(static_cast<std::uint8_t>(byte), out);
    EXPECT_EQ(out, c.cp437);
  }
  // Split across reads, the character still comes whole.
  Utf8ToCp437 decoder;
  std::string out;
  decoder.Feed(0xC3, out);
  EXPECT_EQ(out, "");
  decoder.Feed(0xA9, out);
  EXPECT_EQ(out, "\x82");
  decoder.Feed(0xC3, out);
  // Reset forgets the pending C3, so the A9 after it is a lone continuation byte and adds nothing
  // to the output.
  decoder.Reset();
  decoder.Feed(0xA9, out);
  EXPECT_EQ(out, "\x82");
}

}  // namespace

// Without --utf8, what a caller types is taken as UTF-8 only when the whole
// unit is valid UTF-8 with a character of several bytes in it: a UTF-8
// terminal's keys and pastes always are, pasted CP437 art (almost) never.
TEST(TypedUnitAsCp437, AUnitOfWholeUtf8CharactersBecomesCp437) {
  struct Case {
    const char* what;
    std::string typed;
    std::string cp437;
  };
  // One bad sequence leaves the whole unit as it was: C3 A9 alone would become 82, but with B0
  // after it all three bytes stay. In a valid unit a character without a CP437 form becomes a
  // question mark, where the stream decoder drops it.
  const Case cases[] = {
      {"an accented letter", "caf\xC3\xA9", "caf\x82"},
      {"a three-byte block", "\xE2\x96\x88!", "\xDB!"},
      {"no CP437 form: a question mark", "\xE2\x82\xAC" "5 \xF0\x9F\x98\x80", "?5 ?"},
      {"plain ASCII", "hello", "hello"},
      {"a CP437 letter alone", "Caf\x82", "Caf\x82"},
      // The banner as pasted CP437: DB B2 would be a character, B0 never.
      {"CP437 art", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0", "\xB0\xB1\xB2\xDB hi \xDB\xB2\xB1\xB0"},
      {"blocks and shades", "\xDB\xDB\xB2\xB2\xB1\xB1", "\xDB\xDB\xB2\xB2\xB1\xB1"},
      {"a valid pair beside a lone byte", "\xC3\xA9\xB0", "\xC3\xA9\xB0"},
      {"an overlong form", "\xC0\xAF", "\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"a character cut short", "caf\xC3", "caf\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TypedUnitAsCp437(c.typed), c.cp437);
  }
}

TEST(TypedUnitAsCp437, TheStartOfACharacterAtTheEndIsFound) {
  EXPECT_EQ(Utf8CharacterBegunAtEnd("ab\xC3"), 1u);
  EXPECT_EQ(Utf8CharacterBegunAtEnd("ab\xE2\x82"), 2u);
  EXPECT_EQ(Utf8CharacterBegunAtEnd("\xF0\x9F\x98"), 3u);
  // Zero means there is nothing to wait for: the last character is complete, or the ending can't
  // grow into a valid one. C0 never starts a character, and E0 80 could only lead to an overlong
  // form.
  for (const char* whole : {"ab", "ab\xC3\xA9", "\xE2\x82\xAC", "a\xB0", "a\xC0", "\xE0\x80"}) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(Utf8CharacterBegunAtEnd(whole), 0u);
  }
}
