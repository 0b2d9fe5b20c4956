// SPDX-License-Identifier: MIT
// A JAM base made in memory for the link's tests, as other tossers and
// readers write them: messages with or without an origin address subfield,
// MSGID, kludges and origin line, appended, deleted, and packed and
// renumbered as a base packer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktest {

struct JamMessageSpec {
  std::string from = "Carl Smith";
  std::string origin;  // the origin address subfield; empty: none (as hpt writes)
  std::string msgid;   // empty: none
  std::vector<std::string> kludges;  // subfields 2000, such as "CHRS: UTF-8 4"
  std::string text = "Hello\r";
  std::uint32_t written = 1798000000;
  bool deleted = false;
};

class JamBuilder {
 public:
  std::uint32_t baseNumber = 1;
  std::vector<JamMessageSpec> messages;

  JamBuilder& Add(JamMessageSpec message) {
    messages.push_back(std::move(message));
    return *this;
  }
  // Drops the deleted messages and numbers the rest from 1, as a packer does.
  void Pack() {
    std::vector<JamMessageSpec> kept;
    for (JamMessageSpec& message : messages) {
      if (!message.deleted) kept.push_back(std::move(message));
    }
    messages = std::move(kept);
    baseNumber = 1;
  }

  std::string headers;  // .jhr
  std::string index;    // .jdx
  std::string texts;    // .jdt

  // Makes the three files' bytes.
  void Build() {
    headers = std::string("JAM\0", 4);
    Put32(headers, 0);  // DateCreated
    Put32(headers, 0xDEADBEEF);  // ModCounter: junk, as crashmail leaves it
    Put32(headers, 0);  // ActiveMsgs
    Put32(headers, 0);  // PasswordCRC
    Put32(headers, baseNumber);
    headers.resize(1024, '\0');
    index.clear();
    texts.clear();
    built_ = 0;
    Extend();
  }

  // Appends the messages added since the last Build or Extend to the files'
  // bytes, as a tosser appends them.
  void Extend() {
    for (std::size_t n = built_; n < messages.size(); ++n) {
      const JamMessageSpec& m = messages[n];
      std::string subfields;
      const auto field = [&subfields](std::uint16_t id, const std::string& data) {
        Put16(subfields, id);
        Put16(subfields, 0);
        Put32(subfields, static_cast<std::uint32_t>(data.size()));
        subfields += data;
      };
      if (!m.origin.empty()) field(0, m.origin);
      field(2, m.from);
      field(3, "All");
      if (!m.msgid.empty()) field(4, m.msgid);
      field(6, "Natterboard");
      for (const std::string& kludge : m.kludges) field(2000, kludge);
      Put32(index, 0);
      Put32(index, static_cast<std::uint32_t>(headers.size()));
      headers += std::string("JAM\0", 4);
      Put16(headers, 1);
      Put16(headers, 0);
      Put32(headers, static_cast<std::uint32_t>(subfields.size()));
      for (int i = 0; i < 6; ++i) Put32(headers, 0);  // TimesRead .. ReplyNext
      Put32(headers, m.written);
      Put32(headers, m.written);
      Put32(headers, m.written);
      Put32(headers, baseNumber + static_cast<std::uint32_t>(n));
      Put32(headers, 0x01000010u | (m.deleted ? 0x80000000u : 0));
      Put32(headers, 0);
      Put32(headers, static_cast<std::uint32_t>(texts.size()));
      Put32(headers, static_cast<std::uint32_t>(m.text.size()));
      Put32(headers, 0);
      Put32(headers, 0);
      headers += subfields;
      texts += m.text;
    }
    built_ = messages.size();
  }

 private:
  std::size_t built_ = 0;
  static void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  static void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  }
};

}  // namespace linktest
