// SPDX-License-Identifier: MIT
#include "link/packet.h"

#include <gtest/gtest.h>

#include "link/link_state.h"

namespace {

std::string Hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

LinkConfig Config() {
  LinkConfig config;
  config.address = {21, 1, 100, 0};
  config.uplink = {21, 1, 1, 0};
  config.password = "SECRET";
  config.area = "NATTERBOARD";
  config.origin = "The Night Owl BBS";
  config.tag = "NightOwl";
  return config;
}

TEST(Packet, GoldenBytes) {
  const LinkConfig config = Config();
  const JournalEntry entry{'9', "Ann Lee", "Hi `@all"};
  const std::string packet =
      BuildPacket(config, 1798000000, {{entry.name, EchomailText(config, entry, 0x6b2a1a17),
                                        CalendarOf(1798000000)}});
  const std::string header = Hex(
      "6400" "0100"                      // from node 100 to node 1
      "ea07" "0b00" "1700"               // 2026, December (0-based 11), the 23rd
      "0400" "1a00" "2800"               // 04:26:40
      "0000" "0200"                      // baud, packet type 2
      "0100" "0100"                      // from net 1 to net 1
      "fe" "00"                          // product code, major revision
      "5345435245540000"                 // the password, zero-padded to 8
      "1500" "1500" "0000"               // zones 21 and 21, aux net
      "0001"                             // the capability word's copy, big-endian
      "00" "01"                          // product code high, minor revision
      "0100"                             // the capability word: 2+
      "1500" "1500" "0000" "0000"        // zones, points
      "00000000");                       // product data
  ASSERT_EQ(header.size(), 58u);
  EXPECT_EQ(packet.substr(0, 58), header);
  const std::string message = Hex("0200" "6400" "0100" "0100" "0100" "0000" "0000") +
                              std::string("23 Dec 26  04:26:40\0All\0Ann Lee\0Natterboard\0", 44) +
                              "AREA:NATTERBOARD\r"
                              "\x01MSGID: 21:1/100 6b2a1a17\r"
                              "\x01PID: natterlink 0.1.0\r"
                              "\x01" "CHRS: CP437 2\r"
                              "\x01TZUTC: 0000\r"
                              "\x01NATTER: 9 NightOwl\r"
                              "Hi `@all\r"
                              "--- natterlink\r"
                              " * Origin: The Night Owl BBS (21:1/100)\r" +
                              std::string("\0\0\0", 3);
  EXPECT_EQ(packet.substr(58), message);
}

TEST(Packet, APointSendsWithTheNetInTheAuxNet) {
  LinkConfig config = Config();
  config.address = {21, 1, 100, 7};
  config.password = "";
  const std::string packet = BuildPacket(config, 0, {});
  EXPECT_EQ(packet.substr(20, 2), Hex("ffff"));           // origin net
  EXPECT_EQ(packet.substr(26, 8), std::string(8, '\0'));  // no password
  EXPECT_EQ(packet.substr(38, 2), Hex("0100"));           // aux net
  EXPECT_EQ(packet.substr(50, 2), Hex("0700"));           // origin point
  EXPECT_EQ(packet.size(), 60u);                          // no messages: the end mark
}

TEST(Packet, ControlBytesOfAnEntryNeverReachThePacket) {
  const JournalEntry entry{'1', std::string("A\0B", 3) + std::string(40, 'n'),
                           std::string("one\rtwo\nthree\0four\x01MSGID: x", 27)};
  const std::string text = EchomailText(Config(), entry, 1);
  EXPECT_NE(text.find("\x01MSGID: 21:1/100 00000001\r"), std::string::npos);
  EXPECT_NE(text.find("\ronetwothreefourMSGID: x\r"), std::string::npos);
  const std::string packet = BuildPacket(Config(), 0, {{entry.name, text}});
  // The sender's name: zero bytes out, cut to 35.
  EXPECT_NE(packet.find(std::string("AB") + std::string(33, 'n') + '\0'), std::string::npos);
}

TEST(Packet, CalendarAndNames) {
  struct Case {
    std::int64_t seconds;
    const char* date;
  } cases[] = {
      {0, "01 Jan 70  00:00:00"},
      {951782400, "29 Feb 00  00:00:00"},
      {1798000000, "23 Dec 26  04:26:40"},
      {4102444799, "31 Dec 99  23:59:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageDate(CalendarOf(c.seconds)), c.date);
  EXPECT_EQ(PacketName(0x6b2a1a17), "6b2a1a17.pkt");
  EXPECT_EQ(PacketName(1), "00000001.pkt");
}

TEST(Packet, AMessageIsDatedWithItsVisitsLocalTime) {
  struct Case {
    const char* stamp;
    const char* date;
    const char* tzutc;
  } cases[] = {
      {"2026-12-22T07:24:37+01:00", "22 Dec 26  07:24:37", "0100"},
      {"2027-06-01T23:59:59-05:30", "01 Jun 27  23:59:59", "-0530"},
      {"2026-12-22T07:24:37+00:00", "22 Dec 26  07:24:37", "0000"},
      // An older door's line, or a stamp that is no stamp: the export's time, UTC.
      {"", "23 Dec 26  04:26:40", "0000"},
      {"2026-12-22 07:24:37+01:00", "23 Dec 26  04:26:40", "0000"},
      {"2026-13-22T07:24:37+01:00", "23 Dec 26  04:26:40", "0000"},
      {"2026-12-22T07:24:37+01", "23 Dec 26  04:26:40", "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    const JournalEntry entry{'1', "Ann", "hi", c.stamp};
    const EntryTime time = TimeOfEntry(entry, 1798000000);
    EXPECT_EQ(MessageDate(time.local), c.date);
    const std::string text = EchomailText(Config(), entry, 1, time);
    EXPECT_NE(text.find("\x01TZUTC: " + std::string(c.tzutc) + "\r"), std::string::npos) << text;
    const std::string packet = BuildPacket(Config(), 1798000000, {{"Ann", text, time.local}});
    EXPECT_EQ(packet.substr(58 + 14, 20), std::string(c.date) + '\0');
  }
}

TEST(Serials, BehindTheClockNeverReusedAndAnOlderVersionsLeftBehind) {
  constexpr std::uint32_t kBehind = 0x40000000;
  const std::int64_t now = 1798000000;  // 6b2b4d80
  LinkState state;
  EXPECT_EQ(ReserveSerials(state, now, 3), now - kBehind);
  EXPECT_EQ(state.serial, now - kBehind + 2);
  // The clock went back (or many were reserved in a second): still above.
  EXPECT_EQ(ReserveSerials(state, now - 100, 1), now - kBehind + 3);
  // A lost state file starts at the clock, past every earlier second's serials.
  LinkState fresh;
  EXPECT_EQ(ReserveSerials(fresh, now + 5, 1), now - kBehind + 5);
  // An older version's serials followed the clock itself, as other programs
  // on the address do: they are left behind, never continued.
  LinkState older;
  older.serial = 0x6b2b4d82;
  EXPECT_EQ(ReserveSerials(older, now, 1), 0x2b2b4d80u);
  EXPECT_EQ(MessageId(Config(), 0x2b2b4d80u), "21:1/100 2b2b4d80");
}

}  // namespace
