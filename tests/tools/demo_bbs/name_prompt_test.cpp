// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/name_prompt.h"

#include <gtest/gtest.h>

namespace {

using bbs::NamePrompt;

// Drives the name prompt with raw key bytes and checks what it echoes, the name it yields and how
// many bytes it used. The prompt keeps its line between calls to Feed, so most cases start a fresh
// one, while the split-read checks feed the same one twice.
TEST(NamePrompt, EchoesEditsAndEndsAtEnter) {
  const struct {
    const char* what;
    // Some literals are broken after a hex escape, because C++ would take a following hex digit
    // such as A, b or e as part of it.
    std::string keys;
    std::string echo;
    std::optional<std::string> name;
    // Counts the bytes up to and including Enter: "Bo\r1hi\r" uses 3 and leaves "1hi\r" to the
    // caller of Feed.
    std::size_t used;
  } cases[] = {
      {"a name and CR", "Ann\r", "Ann\r\n", "Ann", 4},
      {"LF ends the line too", "Ann\n", "Ann\r\n", "Ann", 4},
      {"backspace and DEL rub out",
       "Anx\bn\x7F"
       "n\r",
       "Anx\b \bn\b \bn\r\n", "Ann", 8},
      {"backspace on an empty line does nothing",
       "\b\x7F"
       "A\r",
       "A\r\n", "A", 4},
      {"controls are ignored",
       "A\x01\x1F"
       "b\r",
       "Ab\r\n", "Ab", 5},
      {"an escape sequence is dropped whole",
       "A\x1B[1;3R\x1B[D"
       "b\r",
       "Ab\r\n", "Ab", 12},
      {"ESC and the key after it are dropped", "A\x1BOb\r", "Ab\r\n", "Ab", 5},
      {"accented letters are kept as CP437", "Zo\x89\r", "Zo\x89\r\n", "Zo\x89", 4},
      {"other high bytes are ignored",
       "A\xE9\xB0\x9B"
       "b\r",
       "Ab\r\n", "Ab", 6},
      {"blanks around are trimmed", "  Ann Lee \r", "  Ann Lee \r\n", "Ann Lee", 11},
      {"an empty line asks again", "\r  \rBo\r", "\r\nYour name:   \r\nYour name: Bo\r\n", "Bo", 7},
      {"keys after Enter are left over", "Bo\r1hi\r", "Bo\r\n", "Bo", 3},
      {"no Enter yet", "Bo", "Bo", std::nullopt, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NamePrompt prompt;
    const NamePrompt::Step step = prompt.Feed(c.keys);
    EXPECT_EQ(step.echo, c.echo);
    EXPECT_EQ(step.name, c.name);
    EXPECT_EQ(step.used, c.used);
  }
}

// A UTF-8 caller's accented letters are kept as their CP437 bytes, echoed
// back as UTF-8; a character CP437 has no letter for is ignored, and
// Backspace rubs out one letter whatever its length in UTF-8.
TEST(NamePrompt, AUtf8CallersLettersAreKeptAsCp437) {
  const struct {
    const char* what;
    std::string keys;
    // Echo and name differ in encoding: ë arrives and is echoed as C3 AB but is kept as the single
    // byte 89. Rubbing it out still echoes one "\b \b", as it fills one column.
    std::string echo;
    std::string name;
  } cases[] = {
      {"ë", "Zo\xC3\xAB\r", "Zo\xC3\xAB\r\n", "Zo\x89"},
      {"ß and É",
       "\xC3\x89mile Stra\xC3\x9F"
       "e\r",
       "\xC3\x89mile Stra\xC3\x9F"
       "e\r\n",
       "\x90mile Stra\xE1"
       "e"},
      {"a sign and a symbol are no letters",
       "A\xE2\x82\xAC\xE2\x96\x91"
       "b\r",
       "Ab\r\n", "Ab"},
      {"Backspace after ë", "Zo\xC3\xAB\be\r", "Zo\xC3\xAB\b \be\r\n", "Zoe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NamePrompt prompt(true);
    const NamePrompt::Step step = prompt.Feed(c.keys);
    EXPECT_EQ(step.echo, c.echo);
    EXPECT_EQ(step.name, c.name);
  }
  // A character split across reads.
  NamePrompt prompt(true);
  // The lone lead byte C3 is held back without an echo until AB completes the letter in the next
  // read.
  EXPECT_EQ(prompt.Feed("Zo\xC3").echo, "Zo");
  const NamePrompt::Step step = prompt.Feed("\xAB\r");
  EXPECT_EQ(step.echo, "\xC3\xAB\r\n");
  EXPECT_EQ(step.name, "Zo\x89");
}

// Letters typed beyond the limit are neither kept nor echoed, so Backspace rubs out the last one
// kept, not a dropped one, and the name ends one short of the limit.
TEST(NamePrompt, KeepsAtMostTheNameMapsWidth) {
  NamePrompt prompt;
  const std::string typed(30, 'x');
  const NamePrompt::Step step = prompt.Feed(typed + "\b\r");
  EXPECT_EQ(step.name, std::string(bbs::kMaxNameLength - 1, 'x'));
  EXPECT_EQ(step.echo, std::string(bbs::kMaxNameLength, 'x') + "\b \b\r\n");
}

// The first read yields no name but its letters stay: "Al", then i, DEL and "ice" make "Alice".
TEST(NamePrompt, ALineSplitAcrossReadsIsOneName) {
  NamePrompt prompt;
  EXPECT_FALSE(prompt.Feed("Al").name);
  EXPECT_EQ(prompt
                .Feed("i\x7F"
                      "ice\r")
                .name,
            "Alice");
}

// The greeting ends with the same "Your name: " that an empty line brings up again.
TEST(NamePrompt, GreetingNamesTheNodeAndEndsWithThePrompt) {
  EXPECT_EQ(NamePrompt::Greeting(2, 4),
            "\r\nNatterboard demo BBS, node 2 of 4.\r\n\r\nYour name: ");
}

}  // namespace
