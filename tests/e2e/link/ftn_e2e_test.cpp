// SPDX-License-Identifier: MIT
// The wall over real echomail: the door, natterlink, crashmail and binkd of
// two systems in their own network namespaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "link/packet.h"
#include "tests/e2e/link/ftn_rig.h"
#include "tests/e2e/process_tools.h"
#include "tests/e2e/wall_screen.h"

namespace ftn {
namespace {

// Serves both wall records, padded with blanks or NULs, and program output, which ends in a
// newline. A record of padding alone becomes empty, which Entries relies on to spot unused slots.
std::string Trimmed(std::string record) {
  while (!record.empty() && (record.back() == ' ' || record.back() == '\0' || record.back() == '\n')) record.pop_back();
  return record;
}

// The wall's entries, oldest first, as "heading | text" without colour codes
// of the door's own and without the padding.
std::vector<std::string> Entries(const std::string& wall) {
  std::vector<std::string> entries;
  // Entry k is the record pair 2k-1 and 2k, so k = 8, the newest, is records 15 and 16. New
  // entries arrive at the end, so unused slots come first and are skipped.
  for (int k = 1; k <= 8; ++k) {
    const std::string heading = Trimmed(e2e::RecordOf(wall, 2 * k - 1));
    const std::string text = Trimmed(e2e::RecordOf(wall, 2 * k));
    if (heading.empty() && text.empty()) continue;
    entries.push_back(heading + " | " + text);
  }
  return entries;
}

class FtnLink : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    rig_ = Rig::Make(whyNot);
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so A() and B() never
    // dereference a null rig_.
    if (!rig_) GTEST_SKIP() << "the FTN tests need network namespaces: " << whyNot;
  }
  System& A() { return rig_->a(); }
  System& B() { return rig_->b(); }
  std::unique_ptr<Rig> rig_;
};

TEST_F(FtnLink, AnEntryTravelsFromAToBAndAnotherBack) {
  rig_->Post(A(), "Ann Lee", '1', "Hello from `@A");
  rig_->Carry(A(), B());
  EXPECT_EQ(Entries(B().Wall()),
            std::vector<std::string>{"`%Ann Lee@NightOwl `%says | `0Hello from `@A"});
  const e2e::ScreenGrid shown = rig_->Look(B());
  // Rows 17 and 18 show records 15 and 16, the newest entry, with the colour codes acted on
  // instead of printed.
  EXPECT_EQ(shown.Row(17), "Ann Lee@NightOwl says") << shown.Dump();
  EXPECT_EQ(shown.Row(18), "Hello from A") << shown.Dump();

  rig_->Post(B(), "Bo Nix", '9', "Hi back from B");
  rig_->Carry(B(), A());
  EXPECT_EQ(Entries(A().Wall()),
            (std::vector<std::string>{"`%Ann Lee `%says | `0Hello from `@A",
                                      "`%Bo Nix@Owls `4screams | `0Hi back from B"}));
  // A's own entry came back to it through B's echo and was passed over.
  EXPECT_EQ(Entries(B().Wall()).size(), 2u);
}

TEST_F(FtnLink, AnEntryTheSysopRemovedBeforeTheExportNeverLeaves) {
  rig_->Post(A(), "Ann Lee", '1', "first");
  rig_->Post(A(), "Rude Guy", '9', "abuse");
  rig_->Post(A(), "Cy Ray", '2', "third");
  int status = -1;
  const std::string said = e2e::RunCommand({NATTERWALL_PROGRAM, "--dir", A().door.path(), "remove", "2"},
                                           &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("removed entry 2, Rude Guy screams: abuse"), std::string::npos) << said;
  EXPECT_NE(said.find("never sent"), std::string::npos) << said;
  rig_->Carry(A(), B());
  EXPECT_EQ(Entries(B().Wall()), (std::vector<std::string>{"`%Ann Lee@NightOwl `%says | `0first",
                                                           "`%Cy Ray@NightOwl `%adds | `0third"}));
  // Once sent, an entry cannot be recalled, and natterwall says so.
  const std::string later = e2e::RunCommand({NATTERWALL_PROGRAM, "--dir", A().door.path(), "remove", "1"},
                                            &status);
  EXPECT_NE(later.find("cannot be recalled"), std::string::npos) << later;
}

TEST_F(FtnLink, BothAtOnceKeepTheOrderOfEachOrigin) {
  for (const char* line : {"a one", "a two", "a three"}) rig_->Post(A(), "Ann Lee", '2', line);
  for (const char* line : {"b one", "b two", "b three"}) rig_->Post(B(), "Bo Nix", '4', line);
  // Both systems export and pack before the poll below, so that its single session has mail
  // waiting on each side.
  for (System* s : {&A(), &B()}) {
    int status = 0;
    EXPECT_EQ(Trimmed(rig_->Link(*s, "export", &status)), "natterlink: exported 3 entries");
    rig_->TossPackets(*s);
  }
  rig_->Poll(A(), B());  // one session carries both ways
  for (System* s : {&A(), &B()}) {
    rig_->TossInbound(*s);
    EXPECT_EQ(Trimmed(rig_->Link(*s, "import")), "natterlink: imported 3 entries");
  }
  const std::vector<std::string> a = {"`%Ann Lee `%adds | `0a one", "`%Ann Lee `%adds | `0a two",
                                      "`%Ann Lee `%adds | `0a three"};
  const std::vector<std::string> b = {"`%Bo Nix `%asks | `0b one", "`%Bo Nix `%asks | `0b two",
                                      "`%Bo Nix `%asks | `0b three"};
  const auto remote = [](std::vector<std::string> entries, const std::string& tag) {
    // The first blank followed by a backtick is the one between name and verb; the blank inside
    // the name does not match. "`%Bo Nix `%asks" thus becomes "`%Bo Nix@Owls `%asks".
    for (std::string& entry : entries) entry.insert(entry.find(" `"), "@" + tag);
    return entries;
  };
  // Each wall holds its own three entries first, because they were posted before the import
  // appended the other system's. Six entries fit in the eight slots, so none is pushed out.
  std::vector<std::string> onA = a;
  for (const std::string& entry : remote(b, "Owls")) onA.push_back(entry);
  std::vector<std::string> onB = b;
  for (const std::string& entry : remote(a, "NightOwl")) onB.push_back(entry);
  EXPECT_EQ(Entries(A().Wall()), onA);
  EXPECT_EQ(Entries(B().Wall()), onB);
}

TEST_F(FtnLink, AHostileMessageArrivesCleaned) {
  const std::string text = B().Spool("evil.txt");
  // Single quotes keep the shell from running the backtick as a command substitution, while printf
  // turns the octal escapes into real control bytes. The 300 x's make the line too long for one
  // record.
  Shell("printf '\\001NATTER: X Ev\\033[2Jil\\r\\n\\033[2J\\033[1;1Hboom\\007\\001\\177 `4red ' > " +
        text + " && head -c 300 /dev/zero | tr '\\0' x >> " + text);
  // The message is written straight into B's packet directory, bypassing the door and the export,
  // so only A's import stands between these bytes and A's wall.
  Shell("crashwrite DIR " + B().Spool("pkt") + " FROMNAME " + std::string(80, 'N') +
        " FROMADDR 21:1/101 TOADDR 21:1/100 AREA NATTERBOARD ORIGIN Evil TEXT " + text);
  rig_->TossPackets(B());
  rig_->Poll(B(), A());
  rig_->TossInbound(A());
  EXPECT_EQ(Trimmed(rig_->Link(A(), "import")), "natterlink: imported 1 entry");
  const std::string wall = A().Wall();
  // The 80-letter name is cut to 25. The tag comes from the NATTER line in the message, losing its
  // escape byte but keeping the printable "[2J".
  EXPECT_EQ(Trimmed(e2e::RecordOf(wall, 15)), "`%" + std::string(25, 'N') + "@Ev[2Jil `%says");
  const std::string line = Trimmed(e2e::RecordOf(wall, 16));
  // Control bytes are gone, the colour code `4 stays, and 54 of the 300 x's remain.
  EXPECT_EQ(line, "`0[2J[1;1Hboom `4red " + std::string(73 - 19, 'x'));
  for (const char c : wall) {
    // NUL is allowed for the slots still empty. The cast matters where char is signed: bytes from
    // 80h up would otherwise compare as negative.
    EXPECT_TRUE(c == '\0' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));
  }
  const e2e::ScreenGrid shown = rig_->Look(A());
  EXPECT_EQ(shown.Row(17), std::string(25, 'N') + "@Ev[2Jil says") << shown.Dump();
}

TEST_F(FtnLink, APacketTossedTwiceAndAnImportRunTwiceAddNothingTwice) {
  rig_->Post(A(), "Ann Lee", '1', "only once");
  rig_->Link(A(), "export");
  rig_->TossPackets(A());
  rig_->Poll(A(), B());
  // The packets are copied between the poll and the toss, while they still lie in the inbound
  // directory; Carry would leave no room for this step.
  Shell("mkdir " + B().Spool("again") + " && cp " + B().Spool("in") + "/*.pkt " +
        B().Spool("again"));
  rig_->TossInbound(B());
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 1 entry");
  const std::string wall = B().Wall();
  Shell("cp " + B().Spool("again") + "/*.pkt " + B().Spool("in"));
  rig_->TossInbound(B());
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 0 entries");
  // No toss comes before this run, so it repeats the import alone, whereas the run above followed
  // a second toss of the same packet.
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 0 entries");
  EXPECT_EQ(B().Wall(), wall);
  EXPECT_EQ(Entries(wall), std::vector<std::string>{"`%Ann Lee@NightOwl `%says | `0only once"});
}

TEST_F(FtnLink, AnEntryExportedWhileTheOtherIsDownArrivesAtTheNextPoll) {
  rig_->StopMailer(B());
  rig_->Post(A(), "Ann Lee", '7', "are you there?");
  rig_->Carry(A(), B());
  EXPECT_EQ(Entries(B().Wall()), std::vector<std::string>{});
  rig_->StartMailer(B());
  // Nothing is posted or exported again, so the entry that arrives must have waited on A's side
  // since the failed delivery.
  rig_->Poll(A(), B());
  rig_->TossInbound(B());
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 1 entry");
  EXPECT_EQ(Entries(B().Wall()),
            std::vector<std::string>{"`%Ann Lee@NightOwl `@smiles | `0are you there?"});
}

// A packet of B's as another program on B writes it, with `text` as its
// message's text, into the directory B's tosser takes packets from.
void WriteForeignPacket(System& b, const std::string& name, const std::string& fromName,
                        const std::string& text) {
  LinkConfig config;
  config.address = {21, 1, 101, 0};
  config.uplink = {21, 1, 100, 0};
  config.password = "PKTPW";
  const std::string packet = BuildPacket(config, 1798000000, {{fromName, text, CalendarOf(1798000000)}});
  static int serial = 0;
  std::ofstream(b.Spool("pkt/" + name + std::to_string(++serial) + ".pkt"), std::ios::binary) << packet;
}

TEST_F(FtnLink, OtherProgramsMessagesArriveInCp437WhateverTheirCharsetAndAddressForm) {
  // GoldED+ on a UTF-8 terminal, 5D addresses everywhere.
  WriteForeignPacket(B(), "0000000", "Ren\xC3\xA9 M\xC3\xBCller",
                     "AREA:NATTERBOARD\r\x01MSGID: 21:1/101@fidonet 6b38f2a6\r\x01" "CHRS: UTF-8 4\r"
                     "Caf\xC3\xA9 au lait \xE2\x82\xAC" "5\r--- GoldED+\r * Origin: B (21:1/101@fidonet)\r");
  // LATIN-1 and CP866 echoes.
  WriteForeignPacket(B(), "0000001", "Zo\xEB",
                     "AREA:NATTERBOARD\r\x01MSGID: 21:1/101 6b38f2a7\r\x01" "CHRS: LATIN-1 2\r"
                     "na\xEFve\r--- x\r * Origin: B (21:1/101)\r");
  WriteForeignPacket(B(), "0000002", "Ivan",
                     "AREA:NATTERBOARD\r\x01MSGID: 21:1/101 6b38f2a8\r\x01" "CHRS: CP866 2\r"
                     "\x8F\xE0\xA8\xA2\xA5\xE2 \xC4\xC4 \xF8\r--- x\r * Origin: B (21:1/101)\r");
  // A's own address in 5D, come back without A's kludge: not A's wall's.
  WriteForeignPacket(B(), "0000003", "Sysop A",
                     "AREA:NATTERBOARD\r\x01MSGID: 21:1/100@fidonet 6b38f2a9\r"
                     "our own in 5D\r--- x\r * Origin: A (21:1/100@fidonet)\r");
  rig_->TossPackets(B());
  rig_->Poll(B(), A());
  rig_->TossInbound(A());
  EXPECT_EQ(Trimmed(rig_->Link(A(), "import")), "natterlink: imported 3 entries");
  EXPECT_EQ(Entries(A().Wall()),
            (std::vector<std::string>{"`%Ren\x82 M\x81ller@1/101 `%says | `0Caf\x82 au lait ?5",
                                      "`%Zo\x89@1/101 `%says | `0na\x8bve",
                                      // Cyrillic has no glyph in CP437; the box and the degree sign have.
                                      "`%Ivan@1/101 `%says | `0?????? \xC4\xC4 \xF8"}));
}

TEST_F(FtnLink, TwoWallsExportingIntoOnePacketDirectoryAtOnceLoseNoPacket) {
  // A second wall on A, at A's point 1, sharing A's PACKETS; both states
  // make the same next serial, so both packets want the same name.
  e2e::NodeDir second;
  std::string config = A().door.Read("NATLINK.CFG");
  config.replace(config.find("21:1/100"), 8, "21:1/100.1");
  config.replace(config.find("NightOwl"), 8, "OwlTwo");
  second.Write("NATLINK.CFG", config);
  for (const e2e::NodeDir* door : {&A().door, &second}) {
    door->Write("NATLINK.DAT", "SERIAL 2c000000\r\n");
  }
  A().door.Write("NATLINK.JRN", JournalLine({'1', "Ann Lee", "from the first wall"}));
  second.Write("NATLINK.JRN", JournalLine({'2', "Al Two", "from the second wall"}));
  const std::string both = std::string(NATTERLINK_PROGRAM) + " --dir " +
                           e2e::ShellQuote(A().door.path()) + " export & " + NATTERLINK_PROGRAM +
                           " --dir " + e2e::ShellQuote(second.path()) + " export & wait";
  const std::string said = Shell(both);
  EXPECT_EQ(said, "natterlink: exported 1 entry\nnatterlink: exported 1 entry\n");
  EXPECT_EQ(Shell("ls " + e2e::ShellQuote(A().Spool("pkt"))), "2c000001.pkt\n2c000002.pkt\n");
  rig_->TossPackets(A());
  rig_->Poll(A(), B());
  rig_->TossInbound(B());
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 2 entries");
  std::vector<std::string> onB = Entries(B().Wall());
  std::sort(onB.begin(), onB.end());
  EXPECT_EQ(onB, (std::vector<std::string>{"`%Al Two@OwlTwo `%adds | `0from the second wall",
                                           "`%Ann Lee@NightOwl `%says | `0from the first wall"}));
}

TEST_F(FtnLink, ABasePrunedUnderTheLinkShowsNoEntryTwiceAndNoneOutOfOrder) {
  for (const char* line : {"one", "two", "three", "four"}) rig_->Post(A(), "Ann Lee", '1', line);
  rig_->Carry(A(), B());
  // B's tosser keeps two messages of the echo: its maintenance deletes the
  // others. (Its PACK fails on the bases it writes itself in this build, so
  // a packed, renumbered base is made by the unit tests' builder.)
  Shell("echo 'KEEPNUM 2' >> " + e2e::ShellQuote(B().Spool("crashmail.prefs")));
  const std::string maint =
      Shell("crashmaint SETTINGS " + e2e::ShellQuote(B().Spool("crashmail.prefs")) + " MAINT");
  ASSERT_NE(maint.find("2 messages deleted"), std::string::npos) << maint;
  EXPECT_EQ(Trimmed(rig_->Link(B(), "import")), "natterlink: imported 0 entries");
  rig_->Post(A(), "Ann Lee", '1', "five");
  rig_->Carry(A(), B());
  std::vector<std::string> expected;
  for (const char* line : {"one", "two", "three", "four", "five"}) {
    expected.push_back("`%Ann Lee@NightOwl `%says | `0" + std::string(line));
  }
  EXPECT_EQ(Entries(B().Wall()), expected);
}

TEST(FtnLinkAsTheGuideSetsItUp, EntriesTravelBothWaysWithTheMailerAsAnotherUser) {
  std::string whyNot;
  const std::unique_ptr<Rig> rig = Rig::Make(whyNot, /*asUsers=*/true);
  if (!rig) GTEST_SKIP() << "the FTN tests need network namespaces: " << whyNot;
  System& a = rig->a();
  System& b = rig->b();
  // The door runs as root here; its directory is the BBS user's again after.
  for (System* s : {&a, &b}) {
    rig->Post(*s, "Ann Lee", '1', "from " + s->name);
    Shell("chown -R " + std::to_string(kBbsId) + " " + e2e::ShellQuote(s->door.path()));
  }
  rig->Carry(a, b);
  rig->Carry(b, a);  // back: what B's tosser left for A went out with B's poll
  rig->Poll(a, b);   // and what A's tosser left for B waits for A's next poll
  rig->TossInbound(b);
  EXPECT_EQ(Trimmed(rig->Link(b, "import")), "natterlink: imported 0 entries");
  EXPECT_EQ(Entries(a.Wall()), (std::vector<std::string>{"`%Ann Lee `%says | `0from A",
                                                         "`%Ann Lee@Owls `%says | `0from B"}));
  EXPECT_EQ(Entries(b.Wall()), (std::vector<std::string>{"`%Ann Lee `%says | `0from B",
                                                         "`%Ann Lee@NightOwl `%says | `0from A"}));
  for (System* s : {&a, &b}) {
    const std::string log = Shell("cat " + e2e::ShellQuote(s->Spool("binkd.log")));
    EXPECT_EQ(log.find("Permission denied"), std::string::npos) << log;
    // natterlink's own files: the owner's and the group's to read.
    EXPECT_EQ(Shell("stat -c %a " + e2e::ShellQuote(s->door.path() + "/NATLINK.DAT")), "640\n");
  }
}

}  // namespace
}  // namespace ftn
