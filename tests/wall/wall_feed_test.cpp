// SPDX-License-Identifier: MIT
#include "wall/wall_feed.h"

#include <gtest/gtest.h>

#include "tests/wall/wall_fixture.h"

namespace {

using walltest::Entry;
using walltest::Wall;

std::vector<WallItem> Items(const std::vector<std::string>& entries) {
  return WallItems(Wall(entries));
}

// The ids come oldest first, as the state's entries do.
std::vector<std::string> Ids(const WallState& state) {
  std::vector<std::string> ids;
  for (const SeenEntry& seen : state.entries) ids.push_back(seen.id);
  return ids;
}

TEST(SeeWall, EntriesKeepTheirIdsAndTimesAsTheWallMoves) {
  const std::string a = Entry("A", '1', "a"), b = Entry("B", '2', "b"), c = Entry("C", '3', "c");
  // The empty state stands for a wall not seen before, and the last argument is the current time.
  // Only the two written entries are remembered, not the six empty ones.
  const WallState first = SeeWall({}, Items({a, b}), 100);
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_EQ(first.changed, 100);
  EXPECT_NE(first.entries[0].id, first.entries[1].id);

  // Unchanged: nothing moves, not even the time of the change.
  const WallState same = SeeWall(first, Items({a, b}), 200);
  // A reader of the feed takes a new id for a new post, so a second look at the same wall must not
  // make any.
  EXPECT_EQ(Ids(same), Ids(first));
  EXPECT_EQ(same.changed, 100);

  // A post: the old keep their ids and times, the new one is seen now.
  const WallState posted = SeeWall(first, Items({a, b, c}), 300);
  ASSERT_EQ(posted.entries.size(), 3u);
  // A post moves the older entries up a place, so they have to be recognised by content and order,
  // not by position.
  EXPECT_EQ(posted.entries[0].id, first.entries[0].id);
  EXPECT_EQ(posted.entries[1].firstSeen, 100);
  EXPECT_EQ(posted.entries[2].firstSeen, 300);
  EXPECT_EQ(posted.changed, 300);

  // An entry removed: an empty entry at the top, the others as they were.
  const WallState removed = SeeWall(posted, Items({a, c}), 400);
  // The id of "B" is dropped, and "C" keeps its own although its neighbour is gone.
  EXPECT_EQ(Ids(removed), (std::vector<std::string>{posted.entries[0].id, posted.entries[2].id}));
  EXPECT_EQ(removed.changed, 400);
}

TEST(SeeWall, TwoIdenticalPostsGetTwoIds) {
  const std::string x = Entry("X", '1', "same");
  const WallState one = SeeWall({}, Items({x}), 100);
  // Text and time are both equal here, so an id made from those alone would come out the same
  // twice.
  const WallState two = SeeWall(one, Items({x, x}), 100);  // in the same second
  ASSERT_EQ(two.entries.size(), 2u);
  EXPECT_EQ(two.entries[0].id, one.entries[0].id) << "the older of the two is the one seen";
  EXPECT_NE(two.entries[1].id, two.entries[0].id);
  // The ids must also differ when both posts are first seen in a single call.
  const WallState both = SeeWall({}, Items({x, x}), 100);
  EXPECT_NE(both.entries[0].id, both.entries[1].id);
}

TEST(WallState, RoundTripsThroughNineRecordsAndADamagedFileIsNew) {
  const WallState state = SeeWall({}, WallItems(walltest::FullWall()), 1798000000);
  const Text bytes = FormatWallState(state);
  // One header record and eight for the entries, 720 bytes in all.
  EXPECT_EQ(bytes.size(), 9u * 80u);
  EXPECT_EQ(bytes.substr(0, 20), "NATWALL 1 1798000000");
  const WallState back = ParseWallState(bytes);
  EXPECT_EQ(Ids(back), Ids(state));
  EXPECT_EQ(back.changed, state.changed);
  // The damage is an empty file, one of NULs, a header with another number, and a good header
  // followed by an entry that can't be read. The last shows that nothing is kept in part: even the
  // header's time is given up.
  for (const std::string& damaged :
       {std::string(), std::string(720, '\0'), "NATWALL 2 1" + std::string(709, ' '),
        bytes.substr(0, 80) + AsRecord("zz 1 id")}) {
    EXPECT_TRUE(ParseWallState(damaged).entries.empty());
    EXPECT_EQ(ParseWallState(damaged).changed, 0);
  }
}

TEST(Rfc3339, UtcDates) {
  EXPECT_EQ(Rfc3339(0), "1970-01-01T00:00:00Z");
  // A leap day in a century year, which exists because 2000 is divisible by 400.
  EXPECT_EQ(Rfc3339(951782400), "2000-02-29T00:00:00Z");
  // 1798000000 is 20810 days and 16000 seconds, and 16000 seconds are 4 hours, 26 minutes and 40
  // seconds.
  EXPECT_EQ(Rfc3339(1798000000), "2026-12-23T04:26:40Z");
  EXPECT_EQ(Rfc3339(4102444799), "2099-12-31T23:59:59Z");
}

TEST(WallAtom, OneEntryPerPostNewestFirstWithTheStatesIdsAndTimes) {
  const std::vector<WallItem> items =
      Items({Entry("Old <x>", '6', "first & last"), Entry("New", '7', "second")});
  const WallState state = SeeWall({}, items, 1798000000);
  // The state must come from the same items, as it supplies their ids and times.
  const std::string feed = WallAtom(items, state, "Fern & Co");
  // Found at 0 means the feed starts with these bytes; an XML declaration may have nothing before
  // it.
  EXPECT_EQ(feed.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed "
                      "xmlns=\"http://www.w3.org/2005/Atom\">"),
            0u);
  EXPECT_NE(feed.find("<title>Fern &amp; Co</title>"), std::string::npos);
  // A title is the name and verb without colour codes, with markup characters escaped.
  const std::size_t newer = feed.find("<title>New smiles</title>");
  const std::size_t older = feed.find("<title>Old &lt;x&gt; cries</title>");
  ASSERT_NE(newer, std::string::npos);
  ASSERT_NE(older, std::string::npos);
  EXPECT_LT(newer, older);
  // Index 1 is "New": the state runs oldest first, the feed newest first.
  EXPECT_NE(feed.find("<id>" + state.entries[1].id + "</id>"), std::string::npos);
  EXPECT_NE(feed.find("<updated>2026-12-23T04:26:40Z</updated>"), std::string::npos);
  EXPECT_NE(feed.find("<content type=\"text\">first &amp; last</content>"), std::string::npos);
  size_t entries = 0;
  for (std::size_t at = feed.find("<entry>"); at != std::string::npos;
       at = feed.find("<entry>", at + 1))
    ++entries;
  // The six empty entries of the wall give no feed entry.
  EXPECT_EQ(entries, 2u);
  EXPECT_TRUE(feed.ends_with("</feed>\n"));
}

}  // namespace
