// SPDX-License-Identifier: MIT
#include "link/jam_reader.h"

#include <gtest/gtest.h>

#include "tests/link/link_fixture.h"

namespace {

using linktest::Get32;
using linktest::LinkFixture;
using linktest::Put32;

// Gives a null pointer when the base can't be opened, with the reason in error; tests assert on
// the pointer before they use it.
std::unique_ptr<JamBase> Open(LinkFixture& f, std::string& error) {
  return JamBase::Open(f.fake.foreign, linktest::kBase, error);
}

TEST(JamReader, ReadsWhatCrashmailWrote) {
  LinkFixture f;
  std::string error;
  auto jam = Open(f, error);
  ASSERT_TRUE(jam) << error;
  // Comparing the whole list also proves that opening asks for one lock and no more, on the .jhr.
  EXPECT_EQ(f.fake.foreign.lockRequests, std::vector<std::string>{"B msg/natterboard.jhr"});
  EXPECT_EQ(jam->FirstNumber(), 1u);
  ASSERT_EQ(jam->Count(), 5u);
  const JamResult first = jam->Read(0);
  ASSERT_TRUE(first.message) << first.error;
  EXPECT_EQ(first.message->number, 1u);
  EXPECT_EQ(first.message->from, "Ann Lee");
  EXPECT_EQ(first.message->origin, "21:1/101");
  EXPECT_EQ(first.message->natter, "3 Owls");
  // Nine characters cover the address and the blank after it; the serial that follows is left
  // unchecked.
  EXPECT_EQ(first.message->msgid.substr(0, 9), "21:1/101 ");
  EXPECT_EQ(first.message->text.substr(0, 15), "Hello from `@B\r");
  const JamResult plain = jam->Read(1);
  ASSERT_TRUE(plain.message) << plain.error;
  EXPECT_EQ(plain.message->from, "Carl Reader");
  // A message that carries no such value still reads well and gives an empty text, not an error.
  EXPECT_EQ(plain.message->natter, "");
}

TEST(JamReader, JunkCrcsAndBaseCountsChangeNothing) {
  LinkFixture f;
  Put32(f.Headers(), 8, 0xDEADBEEF);   // ModCounter
  Put32(f.Headers(), 12, 12345);       // ActiveMsgs
  Put32(f.Headers(), 16, 0x01020304);  // PasswordCRC
  // An index record is 8 bytes: a CRC, then at byte 4 the offset of the message's header in the
  // .jhr. Offsets within a header are added to this value.
  const std::uint32_t header = Get32(f.Index(), 4);
  Put32(f.Headers(), header + 16, 0);  // MSGIDcrc
  Put32(f.Index(), 0, 0);              // the recipient CRC of the index
  std::string error;
  auto jam = Open(f, error);
  ASSERT_TRUE(jam) << error;
  EXPECT_EQ(jam->Count(), 5u);
  EXPECT_EQ(jam->Read(0).message->from, "Ann Lee");
}

TEST(JamReader, DeletedMessagesAreMarked) {
  LinkFixture f;
  // Record 4 starts at byte 32, so its header offset lies at byte 36; all bits set there means
  // that the message has no header.
  Put32(f.Index(), 4 * 8 + 4, 0xFFFFFFFF);  // message 5: no header
  const std::uint32_t header = Get32(f.Index(), 4);
  // The attributes lie 52 bytes into the header and the top bit marks a deleted message. The OR
  // keeps the other bits as they were.
  Put32(f.Headers(), header + 52, Get32(f.Headers(), header + 52) | 0x80000000u);
  std::string error;
  auto jam = Open(f, error);
  ASSERT_TRUE(jam) << error;
  // A deleted message is a result and not an error, even where there is no header to read.
  EXPECT_TRUE(jam->Read(4).message->deleted);
  EXPECT_TRUE(jam->Read(0).message->deleted);
  EXPECT_FALSE(jam->Read(1).message->deleted);
}

TEST(JamReader, DamageIsOneLineNeverACrash) {
  // Each row spoils one thing in a fresh base. A .jdx of 13 bytes, for example, is one whole
  // record of 8 and 5 bytes of the next. A message header is 76 bytes long, so 76 + 4 is the
  // length field of its first subfield.
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing; they reach the files
    // through the fixture they are given.
    void (*damage)(LinkFixture&);
    const char* error;  // a part of the line
    // True where Open itself must refuse the base; false where Open must succeed and reading
    // message 0 must fail.
    bool atOpen;
  } cases[] = {
      {"a .jdt cut short", [](LinkFixture& f) { f.Texts().resize(10); },
       "past the end of the .jdt (truncated)", false},
      {"a .jhr cut inside a header",
       [](LinkFixture& f) { f.Headers().resize(Get32(f.Index(), 4) + 40); },
       "header outside the .jhr", false},
      {"a .jhr without its base header", [](LinkFixture& f) { f.Headers().resize(500); },
       "shorter than its base header", true},
      {"a .jdx cut inside a record", [](LinkFixture& f) { f.Index().resize(13); },
       "the .jdx ends inside a record", true},
      {"no signature", [](LinkFixture& f) { f.Headers()[0] = 'X'; }, "no JAM base header", true},
      {"a message header overwritten",
       [](LinkFixture& f) { f.Headers()[Get32(f.Index(), 4)] = 'X'; }, "damaged header", false},
      {"an offset far past the end", [](LinkFixture& f) { Put32(f.Index(), 4, 0x7FFFFFF0); },
       "header outside the .jhr", false},
      {"a text length past the .jdt",
       [](LinkFixture& f) { Put32(f.Headers(), Get32(f.Index(), 4) + 64, 0xFFFFFF00); },
       "past the end of the .jdt (truncated)", false},
      {"a subfield length past the .jhr",
       [](LinkFixture& f) { Put32(f.Headers(), Get32(f.Index(), 4) + 8, 0x7FFFFFFF); },
       "past the end of the .jhr (truncated)", false},
      {"a subfield running past its block",
       [](LinkFixture& f) { Put32(f.Headers(), Get32(f.Index(), 4) + 76 + 4, 5000); },
       "damaged subfield", false},
      {"a missing .jdt", [](LinkFixture& f) { f.fake.files.files.erase("msg/natterboard.jdt"); },
       "natterboard.jdt: File not found", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case keeps one kind of damage from hiding the next.
    LinkFixture f;
    c.damage(f);
    std::string error;
    auto jam = Open(f, error);
    if (!c.atOpen) {
      ASSERT_TRUE(jam) << error;
      const JamResult read = jam->Read(0);
      EXPECT_FALSE(read.message);
      // From here both kinds of failure go through the same two checks on the line.
      error = read.error;
    } else {
      EXPECT_FALSE(jam);
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(JamReader, EveryByteFlippedStillReadsOrFailsCleanly) {
  LinkFixture clean;
  const std::size_t size = clean.Headers().size();
  // The walk starts behind the 1024 bytes of the base header, so Open must succeed each time, and
  // it takes one byte in three to keep the number of runs down.
  for (std::size_t at = 1024; at < size; at += 3) {
    LinkFixture f;
    // All eight bits turn over: a J, 0x4A, becomes 0xB5.
    f.Headers()[at] = static_cast<char>(~f.Headers()[at]);
    std::string error;
    auto jam = Open(f, error);
    ASSERT_TRUE(jam) << error;
    // The flipped byte may belong to any message, so the whole base is read, not just the first.
    for (std::uint32_t i = 0; i < jam->Count(); ++i) {
      const JamResult read = jam->Read(i);
      EXPECT_TRUE(read.message || !read.error.empty());
      if (read.message) {
        // A flipped byte may land in a text length, and the limit must hold even then.
        EXPECT_LE(read.message->text.size(), kTextBytesRead);
      }
    }
  }
}

}  // namespace
