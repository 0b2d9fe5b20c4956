// SPDX-License-Identifier: MIT
#include "link/link_state.h"

#include <gtest/gtest.h>

#include "link/link_run.h"
#include "tests/link/link_fixture.h"

namespace {

using linktest::LinkFixture;

// Checks how the link's state is written, read back and judged when it is old, damaged or cut
// short. LinkStateText turns a LinkState into the text of NATLINK.DAT, and ReadLinkState gives
// either a state or an error. The first test fills each list to its limit, adds three times as
// many known ids as are kept, and expects the newest to survive and a second writing to give the
// same bytes. The others put hand-written files in place and mostly run whole commands on them,
// because import and export react differently to damage.
TEST(LinkState, TheFullestStateStillFitsUnderWhatItsReaderTakes) {
  LinkState state;
  state.serial = 0xFFFFFFFF;
  state.lastExported = state.lastImported = std::string(100, '\\');
  for (std::uint64_t n = 0; n < 3 * kKnownKept; ++n) state.AddKnown(~n);
  state.wallSeen.assign(kWallEntries, ~0ull);
  state.put.assign(kWallEntries, ~0ull);
  state.pendingFrom.assign(kWallEntries, ~0ull);
  for (std::size_t n = 0; n < kWallEntries; ++n) {
    state.pending.push_back({std::string(80, '\\'), std::string(80, '\x7f')});
  }
  const Text text = LinkStateText(state);
  EXPECT_LE(text.size(), kStateBytesWritten);
  EXPECT_LE(text.size(), 64u * 1024) << "what a text file of the platform may hold";
  LinkFixture f;
  f.File("door/NATLINK.DAT") = text;
  const LinkStateReading back = ReadLinkState(f.fake.host, "door/NATLINK.DAT");
  ASSERT_TRUE(back.state) << back.error;
  EXPECT_EQ(back.state->known.size(), kKnownKept);
  EXPECT_EQ(back.state->known.back(), ~std::uint64_t{3 * kKnownKept - 1});
  EXPECT_EQ(back.state->pending.size(), kWallEntries);
  EXPECT_EQ(back.state->pending[0].heading, state.pending[0].heading);
  EXPECT_EQ(LinkStateText(*back.state), text);
}

TEST(LinkState, AnOlderVersionsStateIsReadAlsoPastSixtyFourKilobytes) {
  // As the earlier version wrote it after 2,000 long MSGIDs.
  std::string old = "SERIAL 6b2b4d82\r\nEXPORTED 21:1/100 6b2b4d82\r\nIMPORTED 2:5020/1042.0@fidonet 0123abcd\r\n"
                    "NUMBER 00000c80 2:5020/1042.0@fidonet 0123abcd\r\n";
  for (int n = 0; n < 2000; ++n) {
    // Each line is about 90 bytes, so 2,000 of them go well past the 64 KB that a state written
    // now must stay under.
    old += "SEEN 2:5020/1042.0@fidonet " + std::string(60, 'x') + std::to_string(n) + "\r\n";
  }
  ASSERT_GT(old.size(), 100u * 1024);
  LinkFixture f;
  f.File("door/NATLINK.DAT") = old;
  const LinkStateReading read = ReadLinkState(f.fake.host, "door/NATLINK.DAT");
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_EQ(read.state->lastNumber, 0xc80u);
  // The old file holds the MSGID as text and the state holds its digest, so the reader must
  // convert it with the same function that import uses for comparing, or old messages would appear
  // again.
  EXPECT_EQ(read.state->lastId, MsgidDigest("2:5020/1042.0@fidonet 0123abcd"));
  EXPECT_EQ(read.state->known.size(), 2000u);
  EXPECT_TRUE(read.state->Known(MsgidDigest("2:5020/1042.0@fidonet " + std::string(60, 'x') + "7")));
  // Written again it is small.
  EXPECT_LT(LinkStateText(*read.state).size(), 40u * 1024);
  // Status, export and import all work on it.
  for (const char* command : {"status", "export", "import"}) {
    // The commands share one fixture: status reads the old form, while export and import may
    // already meet a file that was written anew.
    EXPECT_EQ(f.Run({command}), 0) << command;
  }
  // A 64-bit digest takes the place of each id of more than 80 bytes, which is what makes the file
  // small.
  EXPECT_LT(f.File("door/NATLINK.DAT").size(), 40u * 1024);
}

TEST(LinkState, ADamagedStateStopsImportButNotTheExportOfTheDoorsEntries) {
  LinkFixture f;
  f.File("door/NATLINK.DAT") = "SERIAL 2b2b4d90\r\nKNOWN zz\r\nLAST 00000001 0000000000000001\r\n";
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  // With the list of known messages in doubt, import could put old entries on the wall again, so
  // it stops before doing anything.
  EXPECT_EQ(f.Run({"import"}), 1);
  EXPECT_EQ(f.fake.output.errors.back(),
            "natterlink: door/NATLINK.DAT line 2 is damaged (remove the file to start the link "
            "afresh)");
  // Export needs the serial, and that line is intact. It is above the clock's 2b2b4d80, so the
  // next one is 2b2b4d91.
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 1 entry");
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4d91.pkt"), 1u) << "the serial runs on";
  // The damaged line is kept for the sysop to see; the rest is as it was.
  const std::string kept = f.File("door/NATLINK.DAT");
  // The damaged line must survive the rewriting; if it vanished, the next import would go ahead
  // with an incomplete list.
  EXPECT_NE(kept.find("\r\nKNOWN zz\r\n"), std::string::npos);
  EXPECT_NE(kept.find("\r\nLAST 00000001 0000000000000001\r\n"), std::string::npos);
}

TEST(LinkState, EntriesKeptWithoutTheWallBeforeThemAreTakenAsPutUp) {
  LinkFixture f;
  // There is an ENTRY line but no INTENT line, so nothing tells what the wall looked like before.
  // Putting the entry up might double it, so it is dropped.
  f.File("door/NATLINK.DAT") = "SERIAL 00000001\r\nENTRY 1\t`%A@B `%says\tx\r\n";
  EXPECT_EQ(f.Run({"import"}), 0);
  EXPECT_EQ(f.File("door/CONVERS.TXT").find("`%A@B"), std::string::npos);
}

TEST(LinkState, WhatAWriteInPlaceLeavesAfterTheEndIsNotRead) {
  LinkFixture f;
  // A shorter state written over a longer one leaves the old tail after END. Read as current, its
  // INTENT and ENTRY lines would bring back an import that was finished long before.
  f.File("door/NATLINK.DAT") =
      "SERIAL 00000001\r\nEND\r\nINTENT 1 2 3 4 5 6 7 8\r\nENTRY 1\tstale\tentry\r\n";
  const LinkStateReading read = ReadLinkState(f.fake.host, "door/NATLINK.DAT");
  ASSERT_TRUE(read.state) << read.error;
  EXPECT_TRUE(read.state->pending.empty());
}

}  // namespace
