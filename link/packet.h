// SPDX-License-Identifier: MIT
// Type 2+ packets of echomail, as a tosser takes them from a directory: the
// 58-byte header, packed messages, two zero bytes at the end; all integers
// little-endian except the capability word's copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/link_journal.h"
#include "common/text.h"
#include "link/link_config.h"

inline constexpr std::string_view kProgramName = "natterlink";
inline constexpr std::string_view kProgramVersion = "0.1.0";
inline constexpr std::string_view kSubject = "Natterboard";
// The kludge that carries an entry's action and its system's TAG.
inline constexpr std::string_view kNatterKludge = "NATTER:";

// "DD Mon YY  HH:MM:SS", the packed message's date.
Text MessageDate(const CalendarTime& time);

// When an entry was made: the local time of the visit and its offset from
// UTC in minutes, as the door journaled it; for a line without its time (an
// older door's, or a damaged one) the export's time in UTC.
struct EntryTime {
  CalendarTime local;
  int offsetMinutes = 0;
};
EntryTime TimeOfEntry(const JournalEntry& entry, std::int64_t exportSeconds);

// The MSGID of our message with `serial`: "<address> <8 hex digits>".
Text MessageId(const LinkConfig& config, std::uint32_t serial);

// The text of one echomail message for `entry`: the AREA line, the kludges
// (MSGID, PID, CHRS, TZUTC with the offset of `time`, NATTER), the entry's
// text, the tear line and the origin line, each ended by a CR. The entry's
// bytes below 20h are left out: they could end a string or a line of the
// packet or start a kludge.
Text EchomailText(const LinkConfig& config, const JournalEntry& entry, std::uint32_t serial,
                  const EntryTime& time = {});

struct PacketMessage {
  Text fromName;  // cut to 35 bytes
  Text text;      // as EchomailText makes it
  CalendarTime date{};  // the message's date, the local time of its visit
};

// The whole packet from our address to the uplink, with the password; its
// header is dated `unixSeconds`, in UTC.
Text BuildPacket(const LinkConfig& config, std::int64_t unixSeconds,
                 const std::vector<PacketMessage>& messages);

// "0123abcd.pkt": eight hex digits, as tossers look for.
Text PacketName(std::uint32_t serial);
// True for a name PacketName makes (hex digits in either case): a plain name,
// never a path.
bool IsPacketName(std::string_view name);
// The name after `name` ("0123abce.pkt" after "0123abcd.pkt"), for when a
// file has it already.
Text NextPacketName(std::string_view name);
