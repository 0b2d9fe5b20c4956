// SPDX-License-Identifier: MIT
#include "link/link_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/link_journal.h"
#include "tests/link/link_fixture.h"

namespace {

using linktest::LinkFixture;
using linktest::Put32;

// Runs export, import and status as a user would, on fake files, and checks exit codes, printed
// lines and the bytes left behind. Export takes the journal, keeps the finished packet in
// NATLINK.OUT, leaves a marker in the journal, delivers the packet and then empties NATLINK.OUT.
// Many tests make one of these writes fail, or build the files a stop would leave, and run the
// command again to see that nothing is lost or sent twice. The wall is read in records of 80 bytes
// counted from 1, two to an entry: the heading in the odd record, the text in the even one.
std::string RecordAt(const std::string& wall, int n) {
  return wall.substr(static_cast<std::size_t>(n - 1) * 80, 80);
}
std::string Trimmed(std::string record) {
  while (!record.empty() && record.back() == ' ') record.pop_back();
  // Only blanks are taken off, so a record of zero bytes on a wall that is not full stays as it
  // is.
  return record;
}

TEST(Export, TheJournalBecomesOnePacketAndIsEmptied) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"}) +
                               JournalLine({'9', "Bo", "AAARGH"});
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines, std::vector<std::string>{"natterlink: exported 2 entries"});
  const std::string name = "pkt/2b2b4d80.pkt";  // the first serial: the calendar's seconds
  ASSERT_EQ(f.fake.files.files.count(name), 1u);
  const std::string& packet = f.File(name);
  // Each message takes a serial of its own, and the packet is named after the first: two entries
  // use 2b2b4d80 and 2b2b4d81.
  EXPECT_NE(packet.find("\x01MSGID: 21:1/100 2b2b4d80\r"), std::string::npos);
  EXPECT_NE(packet.find("\x01MSGID: 21:1/100 2b2b4d81\r"), std::string::npos);
  EXPECT_NE(packet.find("\x01NATTER: 9 NightOwl\rAAARGH\r"), std::string::npos);
  EXPECT_EQ(f.File("door/NATLINK.JRN"), "#2b2b4d80.pkt\r\n");  // a marker, no entry
  EXPECT_EQ(f.File("door/NATLINK.OUT"), "");
  // Under the wall's lock, as the door writes the journal.
  EXPECT_EQ(f.fake.files.lockRequests,
            (std::vector<std::string>{"X door/NATLINK.LCK", "X door/CONVERS.TXT"}));
  // Nothing to do: nothing written, exit 0.
  f.fake.calendar.seconds += 100;
  // The whole file map is copied, so a changed byte in a state file, or a new empty file, would
  // show in the comparison.
  const auto before = f.fake.files.files;
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 0 entries");
  EXPECT_EQ(f.fake.files.files, before);
  // The next serial continues above the last even when the clock went back.
  f.fake.calendar.seconds -= 1000;
  // The clock is now 900 seconds behind where it began. The two messages used the serials up to
  // 2b2b4d81 and the empty export used none, so 2b2b4d82 comes next.
  f.File("door/NATLINK.JRN") = JournalLine({'2', "Cy", "again"});
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4d82.pkt"), 1u);
}

// On a door directory that several machines share, the journal and the kept
// packet are read as NATSHARE.CFG says, as the wall is: from the server.
TEST(Export, TheJournalIsReadAsTheShareSettingSays) {
  LinkFixture f;
  f.File("door/NATSHARE.CFG") = "NETWORK\r\n";
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  EXPECT_EQ(f.Run({"export"}), 0);
  const std::vector<std::string>& events = f.fake.files.recordEvents;
  for (const std::string name : {"door/CONVERS.TXT", "door/NATLINK.JRN", "door/NATLINK.OUT"}) {
    // The events are searched and not compared as a whole, so other events and their order are
    // left open.
    EXPECT_NE(std::find(events.begin(), events.end(), "N " + name), events.end()) << name;
  }
}

TEST(Export, APacketThatCouldNotBeDeliveredGoesOutNextTimeAsItWas) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  // Only the write into the packet directory fails; by then the packet is in NATLINK.OUT and the
  // journal is down to its marker.
  f.fake.files.failOnWrite["pkt/2b2b4d80.pkt"] = platform::FileError::kDiskFull;
  EXPECT_EQ(f.Run({"export"}), 1);
  EXPECT_EQ(f.fake.output.errors.back(),
            "natterlink: pkt/2b2b4d80.pkt: Disk full (the packet is kept for the next export)");
  EXPECT_EQ(f.File("door/NATLINK.JRN"), "#2b2b4d80.pkt\r\n");
  const std::string kept = f.File("door/NATLINK.OUT");
  f.fake.files.failOnWrite.clear();
  // With a packet kept, status has a "pending" line third from the end, before "exported" and
  // "imported".
  EXPECT_EQ(f.Run({"status"}), 0);
  EXPECT_EQ(f.fake.output.lines[f.fake.output.lines.size() - 3],
            "pending   2b2b4d80.pkt (the next export sends it)");
  // A packet built anew would now get another serial, so the old name in the next check shows that
  // the kept one was sent.
  f.fake.calendar.seconds += 60;
  EXPECT_EQ(f.Run({"export"}), 0);
  // NATLINK.OUT holds the packet's name, the byte count of the journal text it was made from, that
  // text, and then the packet itself.
  const std::string taken = JournalLine({'1', "Ann Lee", "Hi all"});
  EXPECT_EQ("2b2b4d80.pkt\n" + std::to_string(taken.size()) + "\n" + taken +
                f.File("pkt/2b2b4d80.pkt"),
            kept);
  EXPECT_EQ(f.File("door/NATLINK.OUT"), "");
}

TEST(Export, AStopBetweenKeepingThePacketAndEmptyingTheJournalSendsEachEntryOnce) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  // The packet is kept before the journal is emptied. In the other order, a stop between the two
  // steps would lose the entries.
  f.fake.files.failOnWrite["door/NATLINK.JRN"] = platform::FileError::kDiskFull;
  EXPECT_EQ(f.Run({"export"}), 1);
  EXPECT_NE(f.File("door/NATLINK.OUT"), "");
  // Meanwhile a caller posts the same line again.
  f.fake.files.failOnWrite.clear();
  // The journal now holds the same line twice, so the text alone cannot tell the entry already
  // packed from the new one. One must go out in the kept packet and the other in a new one.
  f.File("door/NATLINK.JRN") += JournalLine({'1', "Ann Lee", "Hi all"});
  f.fake.calendar.seconds += 60;
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines,
            (std::vector<std::string>{"natterlink: delivered the packet 2b2b4d80.pkt of an "
                                      "interrupted export",
                                      "natterlink: exported 1 entry"}));
  // The first packet holds the first entry, the second the one posted later.
  EXPECT_NE(f.File("pkt/2b2b4d80.pkt").find("Hi all"), std::string::npos);
  // 60 seconds are 3c in hex, and 2b2b4d80 plus 3c is 2b2b4dbc.
  EXPECT_NE(f.File("pkt/2b2b4dbc.pkt").find("Hi all"), std::string::npos);
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4dbd.pkt"), 0u);
  // A third run finds nothing.
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 0 entries");
}

TEST(Export, APacketNeverReplacesAFileInPackets) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  // Both the serial the clock gives and the one after it are taken as names, so the packet has to
  // go out as 2b2b4d82.
  f.File("pkt/2b2b4d80.pkt") = "another wall's packet";
  f.File("pkt/2b2b4d81.pkt") = "a foreign file";
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.File("pkt/2b2b4d80.pkt"), "another wall's packet");
  EXPECT_EQ(f.File("pkt/2b2b4d81.pkt"), "a foreign file");
  EXPECT_NE(f.File("pkt/2b2b4d82.pkt").find("Hi all"), std::string::npos);
  EXPECT_EQ(f.File("door/NATLINK.OUT"), "");
}

TEST(Export, APacketDeliveredBeforeAStopIsNotDeliveredAgain) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  ASSERT_EQ(f.Run({"export"}), 0);
  const std::string packet = f.File("pkt/2b2b4d80.pkt");
  // As after a stop between the packet's making and NATLINK.OUT's emptying.
  const std::string taken = JournalLine({'1', "Ann Lee", "Hi all"});
  // Built by hand in the layout of NATLINK.OUT, with the packet that is already in the directory.
  f.File("door/NATLINK.OUT") =
      "2b2b4d80.pkt\n" + std::to_string(taken.size()) + "\n" + taken + packet;
  EXPECT_EQ(f.Run({"export"}), 0);
  // The file of that name has the very bytes of the kept packet, so it counts as delivered. In the
  // test before, the bytes differed and another name was used.
  EXPECT_EQ(f.File("pkt/2b2b4d80.pkt"), packet);
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4d81.pkt"), 0u);
  EXPECT_EQ(f.File("door/NATLINK.OUT"), "");
}

TEST(Export, NatlinkOutNamesOnlyAPacketOfOurs) {
  // The name comes from a file and becomes part of a path, so only eight hex digits and the
  // extension may pass: no directory part, no "g" among the digits, nothing after the end.
  for (const char* name : {"../x.pkt", "/tmp/2b2b4d80.pkt", "2b2b4d80.pkt/", "2b2b4d8g.pkt",
                           "2b2b4d80.PKT.x"}) {
    SCOPED_TRACE(name);
    LinkFixture f;
    // The count 0 says that no journal text follows, so PACKET would be the packet's content.
    f.File("door/NATLINK.OUT") = std::string(name) + "\n0\nPACKET";
    EXPECT_EQ(f.Run({"export"}), 1);
    EXPECT_EQ(f.fake.output.errors.back(),
              "natterlink: door/NATLINK.OUT is damaged (remove it to go on; its entries are lost)");
    // The whole map is searched, because a wrongly accepted name could put the packet under a path
    // that nobody would think to check.
    for (const auto& [path, bytes] : f.fake.files.files) EXPECT_NE(bytes, "PACKET") << path;
    EXPECT_EQ(f.Run({"status"}), 0);
    EXPECT_EQ(f.fake.output.lines[f.fake.output.lines.size() - 3],
              "pending   door/NATLINK.OUT is damaged");
  }
}

TEST(Export, EveryFileMadeGetsTheConfiguredModeAndOwnFilesKeepIt) {
  LinkFixture f;
  // NATLINK.DAT is there before the run, so its mode is checked through modesKept, apart from the
  // mode for files that are made.
  f.File("door/NATLINK.DAT") = "SERIAL 00000001\r\n";
  f.File("door/NATLINK.CFG") += "FILEMODE 660\r\n";
  EXPECT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.own.creationMode, 0660u);
  EXPECT_EQ(f.fake.own.modesKept, std::vector<std::string>{"door/NATLINK.DAT 660"});
  LinkFixture plain;
  EXPECT_EQ(plain.Run({"status"}), 0);
  EXPECT_EQ(plain.fake.own.creationMode, 0u) << "status makes nothing";
  // The same fixture goes on from status to import: its configuration has no FILEMODE, so the
  // default 0640 must appear now.
  EXPECT_EQ(plain.Run({"import"}), 0);
  EXPECT_EQ(plain.fake.own.creationMode, 0640u);
}

// A visit with the link configured: the wall and the journal line.
void Visit(LinkFixture& f, const std::string& name, const std::string& text, bool journaled = true) {
  // The wall comes first and the journal second. With `journaled` false the visit ends after the
  // wall, which serves both for an entry older than the link and for a stop between the two
  // writes.
  ASSERT_EQ(UpdateWall(f.fake.files, "door/CONVERS.TXT", {{"`%" + name + " `%says", text}}),
            platform::FileError::kNone);
  if (journaled) {
    ASSERT_EQ(AppendToJournal(f.fake.files, "door/NATLINK.JRN", {'1', name, text}),
              platform::FileError::kNone);
  }
}

TEST(Export, TheDoorsEntryThatTheJournalMissedIsFoundOnTheWallOnce) {
  LinkFixture f;
  // Entries from before the link was set up are not sent.
  Visit(f, "Old Timer", "from before the link", false);
  Visit(f, "Ann Lee", "journaled");
  // At the first export there is no earlier look at the wall to compare with, so only the
  // journal's entry is sent, and Old Timer's stays where it is.
  ASSERT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 1 entry");
  // A stop (a power cut) between the wall's flush and the journal line's.
  Visit(f, "Bo Nix", "on the wall alone", false);
  Visit(f, "Cy", "journaled again");
  // The import adds four entries to the four already there and fills the wall. The next export
  // must pick out Bo Nix's entry among them and leave the imported ones alone.
  ASSERT_EQ(f.Run({"import"}), 0);  // the other systems' entries on the wall
  f.fake.calendar.seconds += 60;
  ASSERT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(),
            "natterlink: exported 2 entries (1 found on the wall that the journal lacked)");
  const std::string packet = f.File("pkt/2b2b4dbc.pkt");
  // The length is given because the text has zero bytes inside: "All", a zero, "Bo Nix" and a zero
  // make 11. Without it the string would end after "All".
  EXPECT_NE(packet.find(std::string("All\0Bo Nix\0", 11)), std::string::npos);
  EXPECT_NE(packet.find("\ron the wall alone\r"), std::string::npos);
  // The entry found on the wall goes in front of the journal's later one, in the order they were
  // posted.
  EXPECT_LT(packet.find("on the wall alone"), packet.find("journaled again"));
  EXPECT_EQ(packet.find("from before the link"), std::string::npos);
  EXPECT_EQ(packet.find("Hello from"), std::string::npos) << "an imported entry is not ours";
  // Once only; and an entry taken off the wall with its line is not brought back.
  f.fake.calendar.seconds += 60;
  ASSERT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 0 entries");
  Visit(f, "Di", "taken off again");
  std::string& wall = f.File("door/CONVERS.TXT");
  // Two zero records and the first 14 make up the full 1280 bytes again. Di's entry in the last
  // two records is gone, and the others move down by one entry.
  wall = std::string(160, '\0') + wall.substr(0, 14 * 80);  // the sysop's tool removed it
  f.File("door/NATLINK.JRN") = "";
  ASSERT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 0 entries");
}

TEST(Export, AJournalRewrittenInPlaceAndStoppedBeforeItsCutSendsNothingTwice) {
  LinkFixture f;
  Text taken;
  for (const char* text : {"one entry", "and another", "and a third"}) {
    taken += JournalLine({'1', "Ann Lee", text, "2026-12-22T07:24:37+01:00"});
  }
  f.File("door/NATLINK.JRN") = taken;
  // The failed delivery leaves the packet and the three taken lines in NATLINK.OUT, which the next
  // run needs to recognise the rest of the old journal.
  f.fake.files.failOnWrite["pkt/2b2b4d80.pkt"] = platform::FileError::kDiskFull;
  ASSERT_EQ(f.Run({"export"}), 1);
  f.fake.files.failOnWrite.clear();
  // As a write in place leaves the journal when a stop comes before the cut.
  const std::string marker = "#2b2b4d80.pkt\r\n";
  // The marker is 15 bytes long and covers only the start of the first line. The second and third
  // lines still stand there whole and would look like new entries.
  f.File("door/NATLINK.JRN") = marker + taken.substr(marker.size());
  ASSERT_EQ(f.Run({"export"}), 0);
  EXPECT_EQ(f.File("door/NATLINK.JRN"), marker);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: exported 0 entries");
  // The three messages used 2b2b4d80 to 2b2b4d82 and the clock stands still, so a packet with
  // anything sent again would be named 2b2b4d83.
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4d83.pkt"), 0u);
}

TEST(Export, TheSerialIsKeptBeforeAnyMessageCarriesIt) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "Ann Lee", "Hi all"});
  // If a packet could leave before its serial was stored, the next run might give the same MSGID
  // to another message.
  f.fake.files.failOnWrite["door/NATLINK.DAT"] = platform::FileError::kDiskFull;
  EXPECT_EQ(f.Run({"export"}), 1);
  EXPECT_EQ(f.fake.files.files.count("pkt/2b2b4d80.pkt"), 0u);
  EXPECT_NE(f.File("door/NATLINK.JRN"), "");  // the entry waits for the next run
}

TEST(Import, TheEchosMessagesReachTheWallCleaned) {
  LinkFixture f;
  EXPECT_EQ(f.Run({"import"}), 0) << f.fake.output.errors.back();
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: imported 4 entries");
  const std::string& wall = f.File("door/CONVERS.TXT");
  // The wall is always 16 records of 80 bytes. Four entries fill records 9 to 16, the newest last,
  // and the records above them stay empty.
  ASSERT_EQ(wall.size(), 1280u);
  EXPECT_EQ(Trimmed(RecordAt(wall, 9)), "`%Ann Lee@Owls `%replies");
  EXPECT_EQ(Trimmed(RecordAt(wall, 10)), "`0Hello from `@B");
  EXPECT_EQ(Trimmed(RecordAt(wall, 11)), "`%Carl Reader@1/101 `%says");
  EXPECT_EQ(Trimmed(RecordAt(wall, 12)), "`0Hello all");
  // The hostile one: no control byte anywhere, name and text cut, unknown
  // action says; our own entry (message 3) is not there.
  EXPECT_EQ(Trimmed(RecordAt(wall, 13)), "`%" + std::string(25, 'N') + "@Ev[2Jil `%says");
  const std::string text = Trimmed(RecordAt(wall, 14));
  EXPECT_EQ(text.substr(0, 22), "`0[2J[1;1Hboom `4red x");
  // The colour code "`0" takes two bytes, and the text after it is cut to 73.
  EXPECT_EQ(text.size(), 2u + 73u);
  for (const char c : wall) {
    // Zero bytes are allowed for the empty records. The cast keeps characters from 0x80 up, which
    // may be negative as plain char, from being taken for control bytes.
    EXPECT_TRUE(c == '\0' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));
  }
  EXPECT_EQ(Trimmed(RecordAt(wall, 15)), "`%Bo Nix@Owls `4screams");
  EXPECT_EQ(Trimmed(RecordAt(wall, 16)), "`0later");
  EXPECT_EQ(wall.find("our own line"), std::string::npos);
  // A second run adds nothing.
  EXPECT_EQ(f.Run({"import"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: imported 0 entries");
  EXPECT_EQ(f.File("door/CONVERS.TXT"), wall);
}

TEST(Import, SeenMessagesStaySeenWhenTheBaseIsRenumbered) {
  LinkFixture f;
  ASSERT_EQ(f.Run({"import"}), 0);
  const std::string wall = f.File("door/CONVERS.TXT");
  // Offset 20 of a JAM header file is the base message number, so every message counts from 100
  // here. A record of the last number alone would take them all for new; they must be known by
  // their ids.
  Put32(f.Headers(), 20, 100);  // as after the tosser's maintenance: new numbers
  EXPECT_EQ(f.Run({"import"}), 0);
  EXPECT_EQ(f.File("door/CONVERS.TXT"), wall);
}

TEST(Import, ADamagedBaseLeavesWallAndStateAsTheyWere) {
  LinkFixture f;
  // A wall of one repeated letter shows any write to it.
  f.File("door/CONVERS.TXT") = std::string(1280, 'w');
  f.Texts().resize(200);  // message 4's text is cut
  EXPECT_EQ(f.Run({"import"}), 1);
  ASSERT_EQ(f.fake.output.errors.size(), 1u);
  EXPECT_EQ(f.fake.output.errors[0],
            "natterlink: JAM base msg/natterboard: message 5 has its text past the end of the "
            ".jdt (truncated); nothing imported");
  EXPECT_EQ(f.File("door/CONVERS.TXT"), std::string(1280, 'w'));
  // count() is needed here, since File() would create the state file that must not exist.
  EXPECT_EQ(f.fake.files.files.count("door/NATLINK.DAT"), 0u);
}

// Door posts, one entry each.
void PostLocally(LinkFixture& f, int posts) {
  // The texts are numbered, so two walls with the same number of posts are equal byte for byte.
  for (int i = 0; i < posts; ++i) {
    ASSERT_EQ(UpdateWall(f.fake.files, "door/CONVERS.TXT",
                         {{"`%Door `%says", "local " + std::to_string(i)}}),
              platform::FileError::kNone);
  }
}

int Occurrences(const std::string& wall, const std::string& text) {
  int count = 0;
  // Entry texts stand in the even records, 2 to 16; the wall must have all its 16 records.
  for (int record = 2; record <= 16; record += 2) count += Trimmed(RecordAt(wall, record)) == text;
  return count;
}

TEST(Import, AStopAroundTheWallWriteNeitherLosesNorDoublesEntriesWhateverDoorsPostAfter) {
  // The state of a run stopped just before its wall write, and the wall it
  // would have written.
  LinkFixture stopped;
  stopped.fake.files.failOnWrite["door/CONVERS.TXT"] = platform::FileError::kDiskFull;
  EXPECT_EQ(stopped.Run({"import"}), 1);
  EXPECT_EQ(stopped.fake.output.errors.back(), "natterlink: door/CONVERS.TXT: Disk full");
  const std::string kept = stopped.File("door/NATLINK.DAT");
  // The plan for the wall is stored before the wall is touched, so a later run can find out how
  // far the stopped one came.
  EXPECT_NE(kept.find("\r\nINTENT "), std::string::npos);
  LinkFixture done;
  ASSERT_EQ(done.Run({"import"}), 0);
  const std::string written = done.File("door/CONVERS.TXT");
  EXPECT_EQ(Trimmed(RecordAt(written, 16)), "`0later");
  EXPECT_EQ(done.File("door/NATLINK.DAT").find("INTENT"), std::string::npos);
  // The wall holds eight entries, so the counts stay below that number, reach it and go past it.
  for (const int posts : {0, 1, 3, 7, 8, 9, 12}) {
    SCOPED_TRACE(posts);
    // Stopped before the write: the entries go up once, after the door's,
    // unless eight newer entries have pushed past where they belong.
    LinkFixture before;
    before.File("door/NATLINK.DAT") = kept;
    PostLocally(before, posts);
    const std::string posted = before.File("door/CONVERS.TXT");
    EXPECT_EQ(before.Run({"import"}), 0);
    const std::string wall = before.File("door/CONVERS.TXT");
    // With seven posts and four imported entries, the eight newest are the last four posts and
    // then the four imported ones.
    if (posts < 8) {
      EXPECT_EQ(before.fake.output.lines.front(),
                "natterlink: put 4 entries of an interrupted import on the wall");
      EXPECT_EQ(Occurrences(wall, "`0later"), 1);
      EXPECT_EQ(Trimmed(RecordAt(wall, 16)), "`0later");
    } else {
      // From eight posts on, the wall holds door posts alone and looks the same whether the
      // stopped run had written or not, so nothing is put up.
      EXPECT_EQ(wall, posted);
    }
    // Stopped after the write: nothing goes up again.
    LinkFixture after;
    // The state is the same as for a stop before the write. Only the wall differs, so the run has
    // to learn from the wall that the entries were already put up.
    after.File("door/NATLINK.DAT") = kept;
    after.File("door/CONVERS.TXT") = written;
    PostLocally(after, posts);
    const std::string shown = after.File("door/CONVERS.TXT");
    EXPECT_EQ(after.Run({"import"}), 0);
    EXPECT_EQ(after.File("door/CONVERS.TXT"), shown);
    EXPECT_EQ(after.File("door/NATLINK.DAT").find("INTENT"), std::string::npos);
  }
}

TEST(Import, NothingNewTakesNoLockOfTheWallAndWritesNothing) {
  LinkFixture f;
  ASSERT_EQ(f.Run({"import"}), 0);
  // The first import did lock the wall, so its records are cleared to leave only those of the
  // second run.
  f.fake.files.lockRequests.clear();
  f.fake.files.recordEvents.clear();
  const auto before = f.fake.files.files;
  EXPECT_EQ(f.Run({"import"}), 0);
  EXPECT_EQ(f.fake.output.lines.back(), "natterlink: imported 0 entries");
  EXPECT_EQ(f.fake.files.files, before);
  // The link's own lock is still taken; it is the wall's that a run with nothing new leaves to the
  // doors.
  EXPECT_EQ(f.fake.files.lockRequests, std::vector<std::string>{"X door/NATLINK.LCK"});
  EXPECT_TRUE(f.fake.files.recordEvents.empty());
}

TEST(Status, ShowsThePasswordOnlyAsSetAndWritesNothing) {
  LinkFixture f;
  f.File("door/NATLINK.JRN") = JournalLine({'1', "A", "x"}) + JournalLine({'2', "B", "y"});
  const auto before = f.fake.files.files;
  EXPECT_EQ(f.Run({"status"}), 0);
  // The whole output is compared, so a line showing the password could not slip in. There is no
  // "pending" line because no packet is kept.
  const std::vector<std::string> expected = {
      "address   21:1/100",  "uplink    21:1/1",     "password  set",
      "area      NATTERBOARD", "origin    The Night Owl BBS", "tag       NightOwl",
      "packets   pkt",       "jam       msg/natterboard", "journal   2 entries waiting",
      "exported  none",      "imported  none"};
  EXPECT_EQ(f.fake.output.lines, expected);
  EXPECT_EQ(f.fake.files.files, before);
}

TEST(Status, ControlBytesOfTheStateShowAsQuestionMarks) {
  LinkFixture f;
  f.File("door/NATLINK.DAT") = "SERIAL 00000001\r\nEXPORTED 21:1/100 \x1b[2J\x07x\r\n";
  EXPECT_EQ(f.Run({"status"}), 0);
  // Each control byte becomes one question mark; the rest of the sequence, "[2J", is plain text
  // and stays.
  EXPECT_EQ(f.fake.output.lines[f.fake.output.lines.size() - 2], "exported  21:1/100 ?[2J?x");
}

TEST(CommandLine, BadUseAndABadConfigurationExitTwoWritingNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string config;
    const char* error;
  } cases[] = {
      {{}, linktest::ConfigText(), "usage: natterlink [--dir DIR] export|import|status"},
      {{"send"}, linktest::ConfigText(), "usage:"},
      {{"export", "import"}, linktest::ConfigText(), "usage:"},
      {{"export"}, "ADDRESS 21:1/100\r\nPASSWORD SECRETSECRET\r\n",
       "natterlink: NATLINK.CFG line 2: PASSWORD is longer than 8 characters"},
      {{"import"}, "ADDRESS 21:1/100\r\n", "natterlink: NATLINK.CFG: UPLINK is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    LinkFixture f;
    f.File("door/NATLINK.CFG") = c.config;
    const auto before = f.fake.files.files;
    // Exit code 2 stands for wrong use or a bad configuration, while a run that starts and then
    // fails returns 1.
    EXPECT_EQ(f.Run(c.arguments), 2);
    ASSERT_EQ(f.fake.output.errors.size(), 1u);
    EXPECT_EQ(f.fake.output.errors[0].substr(0, std::string(c.error).size()), c.error);
    // One configuration holds a password that is too long, and its error must name the key without
    // the value.
    EXPECT_EQ(f.fake.output.errors[0].find("SECRET"), std::string::npos);
    EXPECT_EQ(f.fake.files.files, before);
  }
}

}  // namespace
