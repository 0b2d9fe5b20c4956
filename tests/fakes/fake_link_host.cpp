// SPDX-License-Identifier: MIT
#include "tests/fakes/fake_link_host.h"

namespace fakes {
namespace {

class ReadOnlyFile : public platform::RecordFile {
 public:
  explicit ReadOnlyFile(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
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
  if (lockFirstByte) lockRequests.push_back("B " + path);
  return {std::make_unique<ReadOnlyFile>(it->second)};
}

}  // namespace fakes
