// SPDX-License-Identifier: MIT
#include "link/jam_reader.h"

namespace {

// Opens the three files of a JAM base, works out its message count from the length of the .jdx,
// and then reads single messages by index. Open has to succeed first, since it fills in the sizes,
// first number and count that Read relies on. Read goes from the index record to the fixed header,
// then the subfields, then the text, checking each stretch against the file sizes before reading
// it. A failure comes back as one line of text without a message, while a deleted or too large
// message is no failure and comes back with its flag set.
constexpr std::size_t kBaseHeaderBytes = 1024;
constexpr std::size_t kMessageHeaderBytes = 76;
constexpr std::size_t kIndexRecordBytes = 8;
// An index record with this offset leads to no header, so Read answers "deleted" without touching
// the .jhr.
constexpr std::uint32_t kDeletedOffset = 0xFFFFFFFF;
constexpr std::uint32_t kDeletedAttribute = 0x80000000;
// The length is given because the fourth byte is a zero, which a view made from the bare literal
// would leave out.
constexpr std::string_view kSignature("JAM\0", 4);

// Subfield identifiers.
constexpr std::uint16_t kOriginAddress = 0;
constexpr std::uint16_t kSenderName = 2;
constexpr std::uint16_t kMsgid = 4;
constexpr std::uint16_t kOtherKludge = 2000;

// Puts the lowest byte first whatever the machine's own order: 34 12 00 00 gives 0x1234. The casts
// through unsigned char keep bytes from 0x80 up from turning negative. The caller makes sure that
// four bytes stand at `at`.
std::uint32_t Get32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Takes the subfields we use; false when one runs past the end.
bool ParseSubfields(std::string_view bytes, JamMessage& message) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Each value follows eight bytes, of which the identifier and the length are used. A shorter
    // rest is damage, not padding.
    if (bytes.size() - at < 8) return false;
    const std::uint16_t id = Get16(bytes, at);
    const std::uint32_t length = Get32(bytes, at + 4);
    at += 8;
    // Compared with what is left, not added to `at`, so a huge length cannot wrap around. With 20
    // bytes in all and `at` at 8, a length of 12 passes and 13 fails.
    if (length > bytes.size() - at) return false;
    const std::string_view data = bytes.substr(at, length);
    at += length;
    // When one of these three subfields is repeated, the last one wins.
    if (id == kOriginAddress) message.origin = data;
    if (id == kSenderName) message.from = data;
    if (id == kMsgid) message.msgid = data;
    const std::string_view kludge = "NATTER:";
    if (id == kOtherKludge && data.substr(0, kludge.size()) == kludge) {
      message.natter = TrimBlanks(data.substr(kludge.size()));
    }
    for (const std::string_view name : {"CHRS:", "CHARSET:"}) {
      // Here the first value that is not empty wins, under either name, unlike the subfields
      // above.
      if (id == kOtherKludge && data.substr(0, name.size()) == name && message.charset.empty()) {
        message.charset = TrimBlanks(data.substr(name.size()));
      }
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<JamBase> JamBase::Open(platform::ForeignFiles& files, const Text& base,
                                       Text& error) {
  std::unique_ptr<JamBase> jam(new JamBase);
  jam->base_ = base;
  const auto open = [&](std::string_view extension, bool lock,
                        std::unique_ptr<platform::RecordFile>& into) {
    auto opened = files.OpenForReading(base + Text(extension), lock, kJamLockWaitSeconds);
    if (!opened.ok()) {
      error = "JAM base " + base + ": " + base + Text(extension) + ": " +
              Text(platform::Describe(opened.error));
      return false;
    }
    into = std::move(opened.value);
    return true;
  };
  // The .jhr comes first because it carries the lock: the other two are opened, and all sizes
  // taken, while it is held. The first failure stops the chain, so `error` names that file.
  if (!open(".jhr", true, jam->headers_) || !open(".jdx", false, jam->index_) ||
      !open(".jdt", false, jam->texts_)) {
    return nullptr;
  }
  const auto headerSize = jam->headers_->Size();
  const auto indexSize = jam->index_->Size();
  const auto textSize = jam->texts_->Size();
  if (!headerSize.ok() || !indexSize.ok() || !textSize.ok()) {
    error = "JAM base " + base + ": its sizes cannot be read";
    return nullptr;
  }
  jam->headerBytes_ = headerSize.value;
  jam->textBytes_ = textSize.value;
  if (jam->headerBytes_ < kBaseHeaderBytes) {
    error = "JAM base " + base + ": the .jhr is shorter than its base header (truncated)";
    return nullptr;
  }
  const auto header = jam->headers_->Read(0, kBaseHeaderBytes);
  if (!header.ok() || header.value.substr(0, 4) != kSignature) {
    error = "JAM base " + base + ": the .jhr has no JAM base header (corrupt)";
    return nullptr;
  }
  if (indexSize.value % kIndexRecordBytes != 0) {
    error = "JAM base " + base + ": the .jdx ends inside a record (truncated)";
    return nullptr;
  }
  const std::uint64_t count = indexSize.value / kIndexRecordBytes;
  jam->firstNumber_ = Get32(header.value, 20);
  // Keeps firstNumber_ + index within 32 bits for each index below the count, and makes the
  // narrowing below lossless. With a first number of 1, 4294967294 records still pass.
  if (count > 0xFFFFFFFFull - jam->firstNumber_) {
    error = "JAM base " + base + ": the .jdx holds more messages than can be numbered (huge)";
    return nullptr;
  }
  jam->count_ = static_cast<std::uint32_t>(count);
  return jam;
}

Text JamBase::Fault(std::uint32_t index, std::string_view what) const {
  return "JAM base " + base_ + ": message " + std::to_string(firstNumber_ + index) + " " +
         Text(what);
}

JamResult JamBase::Read(std::uint32_t index) {
  JamMessage message;
  message.number = firstNumber_ + index;
  // Widened before multiplying: index 536870912 times 8 is 4294967296, which would wrap to 0 in 32
  // bits.
  const auto record = index_->Read(std::uint64_t{index} * kIndexRecordBytes, kIndexRecordBytes);
  if (!record.ok()) return {std::nullopt, Fault(index, "cannot be read from the .jdx")};
  const std::uint32_t offset = Get32(record.value, 4);
  if (offset == kDeletedOffset) {
    message.deleted = true;
    return {message, {}};
  }
  // A header cannot start inside the base header. The sum is made in 64 bits so that an offset
  // near the top cannot wrap and pass.
  if (offset < kBaseHeaderBytes || offset + std::uint64_t{kMessageHeaderBytes} > headerBytes_) {
    return {std::nullopt, Fault(index, "has its header outside the .jhr (truncated or corrupt)")};
  }
  const auto header = headers_->Read(offset, kMessageHeaderBytes);
  if (!header.ok()) return {std::nullopt, Fault(index, "cannot be read from the .jhr")};
  if (header.value.substr(0, 4) != kSignature || Get16(header.value, 4) != 1) {
    return {std::nullopt, Fault(index, "has a damaged header (corrupt)")};
  }
  const std::uint32_t subfieldBytes = Get32(header.value, 8);
  const std::uint32_t attribute = Get32(header.value, 52);
  const std::uint32_t textOffset = Get32(header.value, 60);
  const std::uint32_t textLength = Get32(header.value, 64);
  message.written = Get32(header.value, 36);
  message.textLength = textLength;
  message.subfieldLength = subfieldBytes;
  // Tested before the subfield and text bounds, so stale lengths in a deleted message do not fail
  // the read.
  if (attribute & kDeletedAttribute) {
    message.deleted = true;
    return {message, {}};
  }
  if (offset + std::uint64_t{kMessageHeaderBytes} + subfieldBytes > headerBytes_) {
    return {std::nullopt, Fault(index, "has subfields past the end of the .jhr (truncated)")};
  }
  if (std::uint64_t{textOffset} + textLength > textBytes_) {
    return {std::nullopt, Fault(index, "has its text past the end of the .jdt (truncated)")};
  }
  // Oversized subfields are left unread, so origin, sender and MSGID stay empty. A message with
  // only its text too large still gets them.
  if (subfieldBytes <= kMaxSubfieldBytes) {
    const auto subfields = headers_->Read(offset + kMessageHeaderBytes, subfieldBytes);
    if (!subfields.ok()) return {std::nullopt, Fault(index, "cannot be read from the .jhr")};
    if (!ParseSubfields(subfields.value, message)) {
      return {std::nullopt, Fault(index, "has a damaged subfield (corrupt)")};
    }
  }
  // A message this large is valid, and a tosser takes it; it is only more
  // than the wall needs to be read.
  message.tooLarge = subfieldBytes > kMaxSubfieldBytes || textLength > kMaxTextBytes;
  if (message.tooLarge) return {message, {}};
  const std::size_t wanted = std::min<std::size_t>(textLength, kTextBytesRead);
  const auto text = texts_->Read(textOffset, wanted);
  if (!text.ok()) return {std::nullopt, Fault(index, "cannot be read from the .jdt")};
  if (textLength > kTextBytesRead) {
    // The tail starts no earlier than where the first part ends, so no byte is kept twice. A text
    // of 4300 bytes gives 4096 and a tail of 204; one of 10000 gives 4096 and the 512 bytes from
    // 9488 on.
    const std::size_t tail = std::min<std::size_t>(textLength - kTextBytesRead, kTextTailRead);
    const auto end = texts_->Read(std::uint64_t{textOffset} + textLength - tail, tail);
    if (!end.ok()) return {std::nullopt, Fault(index, "cannot be read from the .jdt")};
    message.tail = end.value;
  }
  message.text = text.value;
  return {message, {}};
}
