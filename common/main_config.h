// SPDX-License-Identifier: MIT
// The main configuration file: 80-byte records, the node's texts one a record.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

inline constexpr std::size_t kRecordSize = 80;

// Records 1 to `count` of a main configuration file, trailing blanks removed;
// a missing file is created, empty, and what the file lacks reads as zero bytes.
platform::FileResult<std::vector<Text>> ReadMainRecords(platform::FileSystem& files,
                                                        const Text& fileName, int count = 5);

// Writes text i as record i (cut at 80 bytes or filled with blanks), keeping
// every record not written, with one replace of the whole file; a missing
// file is created by that replace, whole, and not before.
platform::FileError WriteMainRecords(platform::FileSystem& files, const Text& fileName,
                                     const std::vector<Text>& records);

// True when no file answers to `path`; nothing is created to find out.
bool FileMissing(platform::FileSystem& files, const std::string& path);

// Every byte of a file (a missing file is created, empty).
platform::FileResult<std::string> ReadWholeFile(platform::FileSystem& files,
                                                const std::string& path);

// A text as one 80-byte record: cut after 80 bytes or filled with blanks.
Text AsRecord(std::string_view text);
