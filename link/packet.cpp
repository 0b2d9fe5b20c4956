// SPDX-License-Identifier: MIT
#include "link/packet.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// Builds a type 2+ packet in memory, along with the texts, dates, serials and file names that
// belong to it. BuildPacket writes the header from the configured addresses and password, then the
// messages in the order given, then the end mark. TimeOfEntry, MessageId and EchomailText prepare
// a message's parts beforehand, with the serial supplied by the caller. Packet names are made from
// a serial as well, and can be checked and counted on. The functions work on their arguments alone
// and keep no state between calls.
constexpr std::uint8_t kProductLow = 0xFE;  // no product code of its own
constexpr std::uint8_t kRevisionMajor = 0;
constexpr std::uint8_t kRevisionMinor = 1;
constexpr std::size_t kNameLength = 35;
constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kMessageType = 2;
constexpr std::uint16_t kCapabilities = 0x0001;  // type 2+
constexpr std::uint16_t kAttribute = 0;  // echomail carries no netmail flags

// Low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
void Put16(Text& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void Put8(Text& out, std::uint8_t value) { out += static_cast<char>(value); }

// The bytes of a string field: no zero byte inside, cut to `length`.
Text Field(std::string_view text, std::size_t length) {
  Text field;
  for (const char c : text) {
    if (c != '\0') field += c;
  }
  return field.substr(0, length);
}

// An entry's bytes as one line of a message: no control byte, so that it can
// neither end a string or a line nor start a kludge.
Text OneLine(std::string_view text) {
  Text line;
  for (const char c : text) {
    // The cast keeps CP437 characters from 0x80 up, which are negative where char is signed and
    // would otherwise be dropped as control bytes.
    if (static_cast<unsigned char>(c) >= 0x20) line += c;
  }
  return line;
}

// The fields have fixed places, 58 bytes in all, so one added, left out or of another size shifts
// everything after it.
Text Header(const LinkConfig& config, const CalendarTime& time) {
  const FtnAddress& from = config.address;
  const FtnAddress& to = config.uplink;
  Text out;
  Put16(out, from.node);
  Put16(out, to.node);
  Put16(out, static_cast<std::uint16_t>(time.year));
  // The header counts months from 0: December goes out as 11.
  Put16(out, static_cast<std::uint16_t>(time.month - 1));
  Put16(out, static_cast<std::uint16_t>(time.day));
  Put16(out, static_cast<std::uint16_t>(time.hour));
  Put16(out, static_cast<std::uint16_t>(time.minute));
  Put16(out, static_cast<std::uint16_t>(time.second));
  Put16(out, 0);  // baud
  Put16(out, kPacketType);
  // A point sends with the net 0FFFFh and its real net in the aux net.
  Put16(out, from.point != 0 ? 0xFFFF : from.net);
  Put16(out, to.net);
  Put8(out, kProductLow);
  Put8(out, kRevisionMajor);
  Text password = Field(config.password, kPasswordLength);
  // Fills a short or empty password with zero bytes to the full eight.
  password.resize(kPasswordLength, '\0');
  out += password;
  Put16(out, from.zone);
  Put16(out, to.zone);
  // For 21:1/100.5 the net field above holds 0xFFFF and this one 1; for 21:1/100 they hold 1 and
  // 0.
  Put16(out, from.point != 0 ? from.net : 0);  // aux net
  out += static_cast<char>(kCapabilities >> 8);  // the copy, big-endian
  out += static_cast<char>(kCapabilities & 0xFF);
  Put8(out, 0);  // product code, high byte
  Put8(out, kRevisionMinor);
  Put16(out, kCapabilities);
  Put16(out, from.zone);
  Put16(out, to.zone);
  Put16(out, from.point);
  Put16(out, to.point);
  out.append(4, '\0');  // product data
  return out;
}

}  // namespace

// 22 December 2026, 07:24:37 becomes "22 Dec 26  07:24:37", with two blanks before the time: the
// 19 characters that BuildPacket's date field takes.
Text MessageDate(const CalendarTime& time) {
  static constexpr std::array<const char*, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[32];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", time.day,
                kMonths[static_cast<std::size_t>(time.month - 1) % 12], time.year % 100, time.hour,
                time.minute, time.second);
  return date;
}

namespace {

// The number of `digits` decimal digits at `at`, or -1.
int DigitsAt(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "2026-12-22T07:24:37+01:00", the door's stamp of a visit; false for
// anything else.
bool ParseStamp(std::string_view stamp, EntryTime& time) {
  // The length is tested first, since the indexes after it, up to 22, are valid only then.
  if (stamp.size() != 25 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' ||
      stamp[13] != ':' || stamp[16] != ':' || (stamp[19] != '+' && stamp[19] != '-') ||
      stamp[22] != ':') {
    return false;
  }
  CalendarTime& t = time.local;
  // A part that is not all digits comes back as -1, which the lower bounds in the range check
  // below refuse.
  t.year = DigitsAt(stamp, 0, 4);
  t.month = DigitsAt(stamp, 5, 2);
  t.day = DigitsAt(stamp, 8, 2);
  t.hour = DigitsAt(stamp, 11, 2);
  t.minute = DigitsAt(stamp, 14, 2);
  t.second = DigitsAt(stamp, 17, 2);
  const int offsetHours = DigitsAt(stamp, 20, 2);
  const int offsetMinutes = DigitsAt(stamp, 23, 2);
  if (t.year < 1980 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 ||
      t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60 ||
      offsetHours < 0 || offsetHours > 15 || offsetMinutes < 0 || offsetMinutes > 59) {
    return false;
  }
  // The sign covers hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
  time.offsetMinutes = (stamp[19] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
  return true;
}

// The TZUTC kludge's value: the offset as [-]hhmm, without a plus sign.
Text TzutcValue(int offsetMinutes) {
  char value[16];
  // The sign is taken off first, as quotient and remainder of a negative number would each bring
  // their own. -210 gives "-0330" and 60 gives "0100".
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::snprintf(value, sizeof value, "%s%02d%02d", offsetMinutes < 0 ? "-" : "", magnitude / 60,
                magnitude % 60);
  return value;
}

}  // namespace

EntryTime TimeOfEntry(const JournalEntry& entry, std::int64_t exportSeconds) {
  EntryTime time;
  if (ParseStamp(entry.time, time)) return time;
  // A refused stamp may have filled part of time, so a new value is made from the export's time,
  // with offset 0.
  return {CalendarOf(exportSeconds), 0};
}

Text MessageId(const LinkConfig& config, std::uint32_t serial) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(serial));
  return FormatAddress(config.address) + " " + hex;
}

// Each line ends in a lone carriage return. The order matters to tossers: AREA comes first, then
// the kludges, and the tear and origin lines close the message.
Text EchomailText(const LinkConfig& config, const JournalEntry& entry, std::uint32_t serial,
                  const EntryTime& time) {
  Text text = "AREA:" + config.area + "\r";
  text += "\x01MSGID: " + MessageId(config, serial) + "\r";
  text += "\x01PID: " + Text(kProgramName) + " " + Text(kProgramVersion) + "\r";
  // The literal is split because a hex escape takes in every hex digit that follows, and the C of
  // CHRS is one.
  text += "\x01" "CHRS: CP437 2\r";
  text += "\x01TZUTC: " + TzutcValue(time.offsetMinutes) + "\r";
  text += "\x01" + Text(kNatterKludge) + " " + Text(1, entry.action) + " " + config.tag + "\r";
  text += OneLine(entry.text) + "\r";
  text += "--- " + Text(kProgramName) + "\r";
  text += " * Origin: " + config.origin + " (" + FormatAddress(config.address) + ")\r";
  return text;
}

Text BuildPacket(const LinkConfig& config, std::int64_t unixSeconds,
                 const std::vector<PacketMessage>& messages) {
  const CalendarTime time = CalendarOf(unixSeconds);
  Text out = Header(config, time);
  for (const PacketMessage& message : messages) {
    Put16(out, kMessageType);
    Put16(out, config.address.node);
    Put16(out, config.uplink.node);
    Put16(out, config.address.net);
    Put16(out, config.uplink.net);
    Put16(out, kAttribute);
    Put16(out, 0);  // cost
    Text date = MessageDate(message.date);
    // The date field has no room to vary: 19 characters and a zero byte, or the names after it are
    // read from the wrong place.
    date.resize(19, ' ');
    out += date + '\0';
    // Needs a Text for the zero byte: "All" + '\0' would add 0 to a pointer and lose the
    // terminator.
    out += "All" + Text(1, '\0');
    out += Field(message.fromName, kNameLength) + '\0';
    out += Text(kSubject) + '\0';
    out += Field(message.text, message.text.size()) + '\0';
  }
  // Two zero bytes stand where the next message's type would be and end the packet, also when
  // there are no messages.
  out.append(2, '\0');
  return out;
}

Text PacketName(std::uint32_t serial) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(serial));
  return name;
}

bool IsPacketName(std::string_view name) {
  if (name.size() != 12 || name.substr(8) != ".pkt") return false;
  for (const char c : name.substr(0, 8)) {
    // Capital hex digits pass too. The cast is needed because isxdigit is undefined for negative
    // values.
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

Text NextPacketName(std::string_view name) {
  std::uint32_t serial = 0;
  // Reads eight characters without a check of its own, so the name must have passed IsPacketName.
  // After ffffffff.pkt comes 00000000.pkt.
  std::from_chars(name.data(), name.data() + 8, serial, 16);
  return PacketName(serial + 1);
}
