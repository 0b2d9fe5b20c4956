// SPDX-License-Identifier: MIT
#include "wall/wall_entries.h"

#include <gtest/gtest.h>

#include "tests/wall/wall_fixture.h"

namespace {

using walltest::Entry;
using walltest::Wall;

// Each row puts one entry on an otherwise unwritten wall. Colour codes, a backtick and the
// character after it, are dropped, and so is a lone backtick at the end; the door's code page 437
// bytes come out as UTF-8, so 82 becomes "é".
TEST(WallItems, ReadsNameVerbActionAndTextOfEachEntry) {
  struct Case {
    std::string records;
    std::string name, verb;
    char action;
    std::string text;
  };
  const Case cases[] = {
      {Entry("JOHN DOE", '9', "hello all"), "JOHN DOE", "screams", '9', "hello all"},
      {Entry("Ann Lee", '5', "`4red `%white`"), "Ann Lee", "laughts", '5', "red white"},
      {Entry("Caf\x82", '8', "\xB0\xB1 \x01"), "Café", "winks", '8', "░▒ ☺"},
      // A heading of another form is all name.
      {AsRecord("`%Bob@NET `$sings") + AsRecord("`0x"), "Bob@NET sings", "", 0, "x"},
      {AsRecord(std::string(80, 'n')) + AsRecord("plain"), std::string(80, 'n'), "", 0, "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WallItem> items = WallItems(Wall({c.records}));
    ASSERT_EQ(items.size(), 8u);
    // Items run oldest first, so index 7 is position 1.
    const WallItem& item = items[7];
    EXPECT_EQ(item.position, 1);
    EXPECT_FALSE(item.empty);
    EXPECT_EQ(item.name, c.name);
    EXPECT_EQ(item.verb, c.verb);
    EXPECT_EQ(item.action, c.action);
    EXPECT_EQ(item.text, c.text);
    EXPECT_TRUE(items[6].empty) << "never written";
  }
}

TEST(WallItems, BlankRecordsAreAnEmptyEntry) {
  // The blank entry pushes the wall down by 160 bytes. Only the first sixteen records are read, so
  // N8 falls outside and N7 is the newest.
  const std::vector<WallItem> items = WallItems(AsRecord("") + AsRecord("") + walltest::FullWall());
  EXPECT_TRUE(items[0].empty);
  EXPECT_EQ(items[0].name, "");
  EXPECT_EQ(items[7].position, 1);
  EXPECT_EQ(items[7].name, "N7");
}

TEST(WallJson, EightObjectsNewestFirstEveryStringEscaped) {
  // WallItems gives oldest first and WallJson turns the order round.
  const std::string json = WallJson(
      WallItems(Wall({Entry("Q\"uote\\", '4', "a\x1b[2J <b>"), Entry("New", '1', "newest")})));
  EXPECT_EQ(json.front(), '[');
  EXPECT_EQ(json.substr(json.size() - 2), "]\n");
  const std::size_t newest = json.find("\"position\": 1, \"name\": \"");
  const std::size_t older = json.find("\"name\": \"Q\\\"uote\\\\\"");
  ASSERT_NE(newest, std::string::npos);
  ASSERT_NE(older, std::string::npos);
  EXPECT_LT(newest, older);
  // The escape byte becomes the arrow its code page shows, not a control character. "<b>" stays,
  // as JSON needs no escape for it.
  EXPECT_NE(json.find("\"verb\": \"asks\", \"text\": \"a←[2J <b>\", \"action\": 4"),
            std::string::npos)
      << json;
  // "heading" and "line" keep the colour codes that "name" and "text" lose.
  EXPECT_NE(json.find("\"heading\": \"`%New `%says\", \"line\": \"`0newest\""), std::string::npos);
  EXPECT_NE(json.find("\"position\": 8, \"name\": \"\", \"verb\": \"\", \"text\": \"\", "
                      "\"action\": null"),
            std::string::npos);
  // The cast matters: UTF-8 bytes can be negative as plain char and would pass for control
  // characters.
  for (const char c : json) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
}

}  // namespace
