// SPDX-License-Identifier: MIT
// A JAM message base, read in place under the tosser's shared lock: the
// messages are counted from the index file's length and the base header's
// first number, every offset and length is checked against the files before
// it is used, and only what a message needs is read. Nothing here trusts a
// CRC or the base header's counts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/text.h"
#include "platform/link_host.h"

// How long the tosser's lock on the base is waited for.
inline constexpr double kJamLockWaitSeconds = 10;
// Past these a message is too large to be read: it is passed over.
inline constexpr std::uint32_t kMaxSubfieldBytes = 64 * 1024;
inline constexpr std::uint32_t kMaxTextBytes = 1024 * 1024;
// Of a message's text only this much is read: its first lines, and, of a
// longer one, its last bytes, where the origin line stands.
inline constexpr std::size_t kTextBytesRead = 4096;
inline constexpr std::size_t kTextTailRead = 512;

struct JamMessage {
  std::uint32_t number = 0;
  bool deleted = false;
  // Claims more subfield or text bytes than a message is read with; of it
  // only the header's fields and, where the subfields are small, the MSGID.
  bool tooLarge = false;
  std::uint32_t written = 0;  // DateWritten
  std::uint32_t textLength = 0;
  std::uint32_t subfieldLength = 0;
  Text origin;    // the origin address subfield, as written
  Text from;      // the sender's name
  Text msgid;     // the MSGID subfield
  Text natter;    // our kludge's value ("1 NightOwl"), empty when it has none
  Text charset;   // the CHRS kludge's value ("UTF-8 4"), empty when it has none
  Text text;      // the start of the text, at most kTextBytesRead bytes
  Text tail;      // of a longer text, its last kTextTailRead bytes
};

struct JamResult {
  std::optional<JamMessage> message;
  Text error;  // one line: what is wrong and where
};

class JamBase {
 public:
  // Opens `base` (the path without extension): .jhr under the shared lock,
  // .jdx and .jdt; checks the base header. An error is one line.
  static std::unique_ptr<JamBase> Open(platform::ForeignFiles& files, const Text& base,
                                       Text& error);

  std::uint32_t FirstNumber() const { return firstNumber_; }
  std::uint32_t Count() const { return count_; }
  // The message numbered FirstNumber() + index; index below Count().
  JamResult Read(std::uint32_t index);

 private:
  JamBase() = default;
  Text Fault(std::uint32_t index, std::string_view what) const;

  Text base_;
  std::unique_ptr<platform::RecordFile> headers_;  // holds the lock
  std::unique_ptr<platform::RecordFile> index_;
  std::unique_ptr<platform::RecordFile> texts_;
  std::uint64_t headerBytes_ = 0;
  std::uint64_t textBytes_ = 0;
  std::uint32_t firstNumber_ = 0;
  std::uint32_t count_ = 0;
};
