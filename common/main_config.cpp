// SPDX-License-Identifier: MIT
// Reading and writing the main configuration file (80-byte records).
#include "common/main_config.h"

#include <cstdint>
#include <utility>

namespace {

std::uint64_t RecordOffset(std::size_t record) {
  return (record - 1) * kRecordSize;
}

// Puts `text` as record `record` (from 1) into a file's bytes, growing them
// with zero bytes when the file was shorter.
void PutRecord(Text& bytes, std::size_t record, std::string_view text) {
  const auto offset = static_cast<std::size_t>(RecordOffset(record));
  if (bytes.size() < offset + kRecordSize) bytes.resize(offset + kRecordSize, '\0');
  bytes.replace(offset, kRecordSize, AsRecord(text));
}

}  // namespace

platform::FileResult<std::vector<Text>> ReadMainRecords(platform::FileSystem& files,
                                                        const Text& fileName, int count) {
  auto opened = files.OpenRecordFile(fileName);
  if (!opened.ok()) return {{}, opened.error};
  std::vector<Text> records;
  for (int record = 1; record <= count; ++record) {
    const platform::FileResult<std::string> bytes =
        opened.value->Read(RecordOffset(static_cast<std::size_t>(record)), kRecordSize);
    if (!bytes.ok()) return {{}, bytes.error};
    records.push_back(TrimTrailingBlanks(bytes.value));
  }
  return {records};
}

platform::FileError WriteMainRecords(platform::FileSystem& files, const Text& fileName,
                                     const std::vector<Text>& records) {
  // The new file is built whole from the old one with the records patched in,
  // and then replaces it, so an interrupted write leaves one or the other. A
  // file not there yet is not made first: the replace makes it whole, and an
  // interrupted first save leaves no file rather than an empty one.
  Text bytes;
  if (!FileMissing(files, fileName)) {
    platform::FileResult<Text> old = ReadWholeFile(files, fileName);
    if (!old.ok()) return old.error;
    bytes = std::move(old.value);
  }
  for (std::size_t i = 0; i < records.size(); ++i) PutRecord(bytes, i + 1, records[i]);
  return files.ReplaceFile(fileName, bytes);
}

bool FileMissing(platform::FileSystem& files, const std::string& path) {
  return files.ReadTextLines(path).error == platform::FileError::kFileNotFound;
}

Text AsRecord(std::string_view text) {
  Text record(text.substr(0, kRecordSize));
  record.resize(kRecordSize, ' ');
  return record;
}

platform::FileResult<std::string> ReadWholeFile(platform::FileSystem& files,
                                                const std::string& path) {
  auto opened = files.OpenRecordFile(path);
  if (!opened.ok()) return {{}, opened.error};
  return platform::ReadAll(*opened.value);
}
