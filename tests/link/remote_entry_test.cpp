// SPDX-License-Identifier: MIT
#include "link/remote_entry.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_link_host.h"

namespace {

// Runs RemoteWallEntry over a table of echomail messages and checks the heading and the single
// line of text it returns, or that it returns nothing. The heading joins the sender's name, the
// TAG and a coloured verb chosen by the action number, so "6 Owls" from Ann gives "`%Ann@Owls
// `1cries". Without a TAG the origin stands in, less its zone: 21:1/101 becomes 1/101. An action
// of 0 or 12 falls back to "`%says".
TEST(RemoteEntry, WhatAMessageBecomesOnTheWall) {
  struct Case {
    const char* what;
    const char* from;
    const char* origin;
    const char* natter;
    // Lines end in CR. The text comes from the first line that isn't blank, and a closing tear
    // line is no text, though "--- hi" with another tear line after it is kept.
    const char* text;
    const char* heading;  // nullptr: no entry
    const char* line;
  } cases[] = {
      {"an entry", "Ann", "21:1/101", "6 Owls", "so sad\r--- natterlink\r", "`%Ann@Owls `1cries",
       "so sad"},
      {"a line like a tear line", "Ann", "21:1/101", "1 Owls", "--- hi\r--- natterlink\r",
       "`%Ann@Owls `%says", "--- hi"},
      {"an unknown action", "Ann", "21:1/101", "0 Owls", "x\r", "`%Ann@Owls `%says", "x"},
      {"a two-digit action", "Ann", "21:1/101", "12 Owls", "x\r", "`%Ann@Owls `%says", "x"},
      {"no TAG", "Ann", "21:1/101", "2", "x\r", "`%Ann@1/101 `%adds", "x"},
      {"a TAG too long", "Ann", "21:1/101", "2 ABCDEFGHIJKLMNOP", "x\r",
       "`%Ann@ABCDEFGHIJKL `%adds", "x"},
      {"a mail reader's message", "Carl", "21:1/101.0", "",
       "\r  \rHello all\rmore\r--- Reader\r * Origin: R (21:1/101)\r", "`%Carl@1/101 `%says",
       "Hello all"},
      {"our kludge left in the text", "Ann", "21:1/101", "",
       "\x01NATTER: 9 Owls\rloud\r", "`%Ann@Owls `4screams", "loud"},
      {"nothing but the tear line", "Carl", "21:1/101", "", "--- Reader\r", nullptr, ""},
      {"an empty entry", "Ann", "21:1/101", "1 Owls", "\x07\x1b\r--- x\r", nullptr, ""},
      {"only blanks", "Ann", "21:1/101", "1 Owls", "   \r", nullptr, ""},
      {"our kludge and no entry line", "Ann", "21:1/101", "1 Owls",
       "--- x\r * Origin: O (21:1/101)\r", nullptr, ""},
      {"our kludge and a bare tear line", "Ann", "21:1/101", "1 Owls", "--- x\r", nullptr, ""},
      {"no name", "\x01\x02", "21:1/101", "1 Owls", "x\r", "`%Someone@Owls `%says", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JamMessage message;
    message.from = c.from;
    message.origin = c.origin;
    message.natter = c.natter;
    message.text = c.text;
    fakes::FakeCharsets charsets;
    const auto entry = RemoteWallEntry(message, charsets);
    if (c.heading == nullptr) {
      EXPECT_FALSE(entry);
      continue;
    }
    // An ASSERT, because the lines below dereference the entry; a missing one ends the test here.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->heading, c.heading);
    EXPECT_EQ(entry->text, c.line);
  }
}

}  // namespace
