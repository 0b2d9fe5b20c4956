// SPDX-License-Identifier: MIT
// Import on bases as other tossers write and pack them: renumbered and
// pruned bases, many new messages at once, our own messages in any number,
// messages too large to read, and origins without an address subfield.
#include <gtest/gtest.h>

#include "link/link_run.h"
#include "tests/link/jam_builder.h"
#include "tests/link/link_fixture.h"

namespace {

using linktest::JamBuilder;
using linktest::JamMessageSpec;
using linktest::LinkFixture;

// Builds the three files afresh and puts them in place of the fixture's base. Nothing else in the
// fixture changes, so a later import meets the new base with the wall and the memory that earlier
// runs left behind. A change to jam has no effect on the fixture until this is called.
void Load(LinkFixture& f, JamBuilder& jam) {
  jam.Build();
  f.Headers() = jam.headers;
  f.Index() = jam.index;
  f.Texts() = jam.texts;
}

// The address stands both in the subfield and in the origin line at the end of the text. An empty
// msgid gives a message without a MSGID subfield, and the sender stays the default Carl Smith.
JamMessageSpec Remote(const std::string& text, const std::string& msgid = "") {
  JamMessageSpec m;
  m.origin = "21:1/101";
  m.msgid = msgid;
  m.text = text + "\r--- x\r * Origin: Reader BBS (21:1/101)\r";
  return m;
}

// The wall's texts, oldest first, without the text code and the padding.
std::vector<std::string> Texts(const std::string& wall) {
  std::vector<std::string> texts;
  // An entry takes two rows of 80 bytes and its text is the second, so a wall of 1280 bytes is
  // read at 80, 240 and so on up to 1200: eight texts.
  for (std::size_t at = 80; at + 80 <= wall.size(); at += 160) {
    std::string text = wall.substr(at, 80);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // A row that doesn't open with a backtick code, or holds nothing after it, counts as an empty
    // place and is skipped.
    if (text.size() > 2 && text[0] == '`') texts.push_back(text.substr(2));
  }
  return texts;
}

// Output lines pile up over the runs of one fixture, so the last line is the one that belongs to
// this run.
std::string Imported(LinkFixture& f) {
  EXPECT_EQ(f.Run({"import"}), 0) << (f.fake.output.errors.empty() ? "" : f.fake.output.errors.back());
  return f.fake.output.lines.back();
}

TEST(ImportBases, MessagesWithoutMsgidStayTakenWhenTheNewestIsDeletedOrTheBaseIsPacked) {
  LinkFixture f;
  JamBuilder jam;
  jam.Add(Remote("one")).Add(Remote("two")).Add(Remote("three"));
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 3 entries");
  const std::string wall = f.File("door/CONVERS.TXT");
  // Deleting only sets a bit in the message's header when the base is rebuilt; the message keeps
  // its record and its number until Pack.
  jam.messages.back().deleted = true;
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 0 entries");
  jam.Pack();
  jam.baseNumber = 1;
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 0 entries");
  EXPECT_EQ(f.File("door/CONVERS.TXT"), wall);
  // After the pack "one" and "two" are numbers 1 and 2, so "four" becomes number 3, the number
  // "three" had before. The number alone can't tell that it is new.
  jam.Add(Remote("four"));
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 1 entry");
  EXPECT_EQ(Texts(f.File("door/CONVERS.TXT")),
            (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(ImportBases, ManyNewAtOnceAreAllRememberedSoAPackBringsNoneBack) {
  LinkFixture f;
  JamBuilder jam;
  jam.Add(Remote("first", "21:1/101 00000001"));
  Load(f, jam);
  ASSERT_EQ(Imported(f), "natterlink: imported 1 entry");
  for (int n = 1; n <= 12; ++n) {
    // The serials run from 10000001 to 1000000c, so the twelve MSGIDs differ in their last digit.
    jam.Add(Remote("new " + std::to_string(n), "21:1/101 1000000" + std::string(1, "0123456789abc"[n])));
  }
  Load(f, jam);
  // Twelve are new but the wall holds eight entries, so "new 5" to "new 12" remain.
  EXPECT_EQ(Imported(f), "natterlink: imported 8 entries");
  const std::string wall = f.File("door/CONVERS.TXT");
  EXPECT_EQ(Texts(wall).front(), "new 5");
  EXPECT_EQ(Texts(wall).back(), "new 12");
  // The packer drops the oldest and numbers the rest from 1.
  for (int n = 0; n < 4; ++n) jam.messages[static_cast<std::size_t>(n)].deleted = true;
  // "first" and "new 1" to "new 3" go, and "new 4", once number 5, becomes number 1. It never
  // showed on the wall, yet the next import must still know it as taken.
  jam.Pack();
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 0 entries");
  EXPECT_EQ(f.File("door/CONVERS.TXT"), wall);
  jam.Add(Remote("after the pack", "21:1/101 20000000"));
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 1 entry");
  const std::vector<std::string> texts = Texts(f.File("door/CONVERS.TXT"));
  // The one new entry pushes "new 5", the oldest, off the full wall.
  EXPECT_EQ(texts.front(), "new 6");
  EXPECT_EQ(texts.back(), "after the pack");
}

TEST(ImportBases, RemoteMessagesBehindAnyNumberOfOurOwnAreFound) {
  LinkFixture f;
  JamBuilder jam;
  jam.Add(Remote("before"));
  Load(f, jam);
  ASSERT_EQ(Imported(f), "natterlink: imported 1 entry");
  for (int n = 0; n < 10; ++n) jam.Add(Remote("remote " + std::to_string(n)));
  // These 1500 lie between the remote messages and the end of the base, so an import that looked
  // back over a fixed small number of messages would miss the remote ones.
  for (int n = 0; n < 1500; ++n) {
    JamMessageSpec own;
    // Our own address in the subfield is all that marks these as ours; they have neither a MSGID
    // nor an origin line.
    own.origin = "21:1/100";
    own.text = "own " + std::to_string(n) + "\r";
    jam.Add(own);
  }
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 8 entries");
  EXPECT_EQ(Texts(f.File("door/CONVERS.TXT")).back(), "remote 9");
}

TEST(ImportBases, AMessageTooLargeToReadIsPassedOverOnceAndTheRestTaken) {
  LinkFixture f;
  JamBuilder jam;
  jam.Add(Remote("small one"));
  // 1100 * 1024 is 1126400 bytes, and the 40 bytes that Remote adds give the 1126440 in the notice
  // below.
  jam.Add(Remote(std::string(1100 * 1024, 'x')));
  jam.Add(Remote("small two"));
  Load(f, jam);
  // Run is called directly because the notice comes before the line that Imported would return.
  // The status is 0: passing a message over doesn't fail the import.
  EXPECT_EQ(f.Run({"import"}), 0);
  EXPECT_EQ(f.fake.output.lines,
            (std::vector<std::string>{
                "natterlink: passed over message 2 of the JAM base msg/natterboard: it is too "
                "large (1126440 bytes of text)",
                "natterlink: imported 2 entries"}));
  EXPECT_EQ(Imported(f), "natterlink: imported 0 entries");
  // Two lines from the first run and one from the second: the notice is not repeated.
  EXPECT_EQ(f.fake.output.lines.size(), 3u);
}

TEST(ImportBases, WhereAMessageIsFromWithoutAnAddressSubfield) {
  LinkFixture f;
  JamBuilder jam;
  JamMessageSpec hpt;  // no address subfield: the MSGID tells
  hpt.msgid = "21:1/105 6b38f2a6";
  hpt.text = "from hpt\r--- hpt\r * Origin: Somewhere (21:1/105)\r";
  JamMessageSpec originOnly;  // nor a MSGID: the origin line tells
  originOnly.from = "Dee";
  // The board's name has parentheses of its own, so the address must come from the last pair. The
  // wall shows 1/106, without zone, point or domain.
  originOnly.text = "from the origin line\r--- x\r * Origin: Far (away) BBS (21:1/106.2@fidonet)\r";
  JamMessageSpec ourOwn;  // ours, without a MSGID or address subfield
  ourOwn.text = "our own\r--- x\r * Origin: The Night Owl (21:1/100)\r";
  JamMessageSpec golded;  // 5D
  golded.from = "Sysop Golded";
  golded.origin = "21:1/107@fidonet";
  golded.msgid = "21:1/107@fidonet 6b38f2a7";
  golded.text = "5D\r";
  // The sender's name stays the same as in the message before, so it is the address that must set
  // the two apart.
  JamMessageSpec ours5d = golded;
  ours5d.origin = "21:1/100@fidonet";
  ours5d.msgid = "21:1/100@fidonet 6b38f2a8";
  ours5d.text = "our own 5D\r";
  jam.Add(hpt).Add(originOnly).Add(ourOwn).Add(golded).Add(ours5d);
  Load(f, jam);
  EXPECT_EQ(Imported(f), "natterlink: imported 3 entries");
  const std::string wall = f.File("door/CONVERS.TXT");
  EXPECT_NE(wall.find("`%Carl Smith@1/105 `%says"), std::string::npos);
  EXPECT_NE(wall.find("`%Dee@1/106 `%says"), std::string::npos);
  EXPECT_NE(wall.find("`%Sysop Golded@1/107 `%says"), std::string::npos);
  // This covers both of our messages, since "our own 5D" contains the same words.
  EXPECT_EQ(wall.find("our own"), std::string::npos);
}

TEST(ImportBases, NamesAndTextsComeInCp437FromTheirCharset) {
  LinkFixture f;
  JamBuilder jam;
  JamMessageSpec latin = Remote("Caf\xE9 au lait");
  latin.from = "Ren\xE9";
  latin.kludges = {"CHRS: LATIN-1 2"};
  // The 160 x's make the line longer than an entry can hold, which forces a cut.
  JamMessageSpec utf8 = Remote("Caf\xC3\xA9 \xE2\x82\xAC " + std::string(80 * 2, 'x'));
  utf8.text = "\xC3\xA9" + utf8.text;  // a character of two bytes, then the line
  utf8.from = "Ren\xC3\xA9";
  utf8.kludges = {"CHRS: UTF-8 4"};
  JamMessageSpec plain = Remote("Caf\x82");  // no kludge: CP437 already
  jam.Add(latin).Add(utf8).Add(plain);
  Load(f, jam);
  ASSERT_EQ(Imported(f), "natterlink: imported 3 entries");
  const std::vector<std::string> texts = Texts(f.File("door/CONVERS.TXT"));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Caf\x82 au lait");
  // The literal is split because C, a and f are hex digits and would otherwise be read as part of
  // the \x82 escape.
  EXPECT_EQ(texts[1].substr(0, 9), "\x82" "Caf\x82 ? x");  // the euro sign: no glyph
  // The two accented letters and the euro sign take four bytes more in UTF-8 than in CP437, so a
  // cut to 73 bytes before the conversion would leave 69 characters.
  EXPECT_EQ(texts[1].size(), 73u) << "cut after the conversion";
  EXPECT_EQ(texts[2], "Caf\x82");
  EXPECT_NE(f.File("door/CONVERS.TXT").find("`%Ren\x82@1/101 `%says"), std::string::npos);
}

}  // namespace
