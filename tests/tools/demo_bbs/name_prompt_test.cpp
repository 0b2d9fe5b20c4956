// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/name_prompt.h"

#include <gtest/gtest.h>

namespace {

using bbs::NamePrompt;

TEST(NamePrompt, EchoesEditsAndEndsAtEnter) {
  const struct {
    const char* what;
    std::string keys;
    std::string echo;
    std::optional<std::string> name;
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
      {"controls and ESC are ignored",
       "A\x1B[\x01"
       "b\r",
       "A[b\r\n", "A[b", 6},
      {"high bytes are ignored",
       "A\xE9"
       "b\r",
       "Ab\r\n", "Ab", 4},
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

TEST(NamePrompt, KeepsAtMostTheNameMapsWidth) {
  NamePrompt prompt;
  const std::string typed(30, 'x');
  const NamePrompt::Step step = prompt.Feed(typed + "\b\r");
  EXPECT_EQ(step.name, std::string(bbs::kMaxNameLength - 1, 'x'));
  EXPECT_EQ(step.echo, std::string(bbs::kMaxNameLength, 'x') + "\b \b\r\n");
}

TEST(NamePrompt, ALineSplitAcrossReadsIsOneName) {
  NamePrompt prompt;
  EXPECT_FALSE(prompt.Feed("Al").name);
  EXPECT_EQ(prompt
                .Feed("i\x7F"
                      "ice\r")
                .name,
            "Alice");
}

TEST(NamePrompt, GreetingNamesTheNodeAndEndsWithThePrompt) {
  EXPECT_EQ(NamePrompt::Greeting(2, 4),
            "\r\nNatterboard demo BBS, node 2 of 4.\r\n\r\nYour name: ");
}

}  // namespace
