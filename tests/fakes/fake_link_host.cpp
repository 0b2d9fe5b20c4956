// SPDX-License-Identifier: MIT
#include "tests/fakes/fake_link_host.h"

#include <cstdio>

namespace fakes {
namespace {

// Backs the link host's file and charset services with the maps of one FakeFileSystem, so errors
// planted there show up here too. Opening a foreign file copies its bytes into a ReadOnlyFile, so
// later changes to the map don't reach a file already open. That copy refuses writes and exclusive
// locks. Decode stands apart and uses no shared state.
class ReadOnlyFile : public platform::RecordFile {
 public:
  explicit ReadOnlyFile(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
    // The result is always `length` bytes, zero-filled past the end: reading 4 bytes at offset 2
    // of "abc" gives 'c' and three zeros.
    std::string out(length, '\0');
    if (offset < bytes_.size()) {
      const std::string part = bytes_.substr(static_cast<std::size_t>(offset), length);
      out.replace(0, part.size(), part);
    }
    return {out};
  }
  platform::FileError Write(std::uint64_t, std::string_view) override {
    return platform::FileError::kAccessDenied;
  }
  platform::FileError Flush() override { return platform::FileError::kNone; }
  platform::FileError Lock(platform::LockMode mode, double) override {
    return mode == platform::LockMode::kExclusive ? platform::FileError::kAccessDenied
                                                  : platform::FileError::kNone;
  }
  platform::FileResult<std::uint64_t> Size() override { return {bytes_.size()}; }

 private:
  std::string bytes_;  // the file as it was when opened
};

}  // namespace

platform::FileResult<std::unique_ptr<platform::RecordFile>> FakeForeignFiles::OpenForReading(
    const std::string& path, bool lockFirstByte, double) {
  if (auto it = files_.failOnOpen.find(path); it != files_.failOnOpen.end()) {
    return {nullptr, it->second};
  }
  auto it = files_.files.find(path);
  if (it == files_.files.end()) return {nullptr, platform::FileError::kFileNotFound};
  // Recorded only once the open is sure to succeed, so a failed open leaves no request.
  if (lockFirstByte) lockRequests.push_back("B " + path);
  return {std::make_unique<ReadOnlyFile>(it->second)};
}

platform::FileError FakeOwnFiles::KeepMode(const std::string& path, unsigned mode) {
  // A path with no file is no error, but nothing is recorded for it.
  if (files_.files.count(path) == 0) return platform::FileError::kNone;
  char octal[8];
  std::snprintf(octal, sizeof octal, "%o", mode);
  modesKept.push_back(path + " " + octal);
  return platform::FileError::kNone;
}

platform::FileResult<bool> FakeOwnFiles::CreateNew(const std::string& path,
                                                   std::string_view bytes) {
  if (auto it = files_.failOnWrite.find(path); it != files_.failOnWrite.end()) {
    return {false, it->second};
  }
  // A taken name is false without an error, and the old bytes stay. A planted write error comes
  // first, even for a taken name.
  if (files_.files.count(path) != 0) return {false};
  files_.files[path] = std::string(bytes);
  return {true};
}

std::optional<std::u32string> FakeCharsets::Decode(std::string_view name,
                                                   std::string_view bytes) {
  std::u32string out;
  if (name == "ISO-8859-1") {
    for (const char c : bytes) out += static_cast<char32_t>(static_cast<unsigned char>(c));
    return out;
  }
  if (name != "UTF-8") return std::nullopt;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A stray continuation byte or a sequence cut off by the end costs one byte and gives one
    // U+FFFD.
    if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: E2 82 AC starts as 2 and ends as U+20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      code = code << 6 | (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace fakes
