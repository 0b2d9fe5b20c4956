// SPDX-License-Identifier: MIT
// A record file read as on a network share, on a local disk whose reads past
// the page cache must be of aligned blocks: every size and every read at any
// offset come out as the file's own bytes.
#include "platform/posix/network_share.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/posix/posix_files.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::LockMode;
using platform::ShareMode;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(NetworkShare, ReadsPastTheCacheGiveTheFilesBytesAtAnyOffset) {
  tests::TempDirectory dir;
  platform::posix::PosixFileSystem files;
  for (const std::size_t size : {0u, 1u, 80u, 4095u, 4096u, 4097u, 65536u, 70001u, 135000u}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    tests::WriteBytes(dir / "NATLINK.JRN", bytes);
    auto opened =
        files.OpenRecordFile(dir / "NATLINK.JRN", LockMode::kShared, 0, ShareMode::kNetwork);
    ASSERT_TRUE(opened.ok());
    platform::RecordFile& file = *opened.value;
    ASSERT_TRUE(file.OnNetworkShare());
    EXPECT_EQ(file.Size().value, size);
    EXPECT_EQ(platform::ReadAll(file).value, bytes);
    for (const std::size_t offset : {std::size_t{0}, std::size_t{79}, std::size_t{4095},
                                     std::size_t{4096}, size / 2, size, size + 4000}) {
      for (const std::size_t length : {1u, 160u, 5000u}) {
        SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
        std::string expected = offset < size ? bytes.substr(offset, length) : std::string();
        expected.resize(length, '\0');  // what the file lacks reads as zero bytes
        EXPECT_EQ(file.Read(offset, length).value, expected);
      }
    }
  }
}

// The size is found by reading to the end of the file from the block where
// this machine thinks it ends, whether the file ends inside a block, at a
// block's end or at 0.
TEST(NetworkShare, TheServersSizeIsFoundByReadingToTheEnd) {
  tests::TempDirectory dir;
  const std::string path = dir / "NATLINK.JRN";
  tests::WriteBytes(path, Pattern(9000));
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int uncached = platform::posix::OpenUncached(fd);
  ASSERT_GE(uncached, 0) << "reads past the cache on " << dir.path();
  EXPECT_EQ(platform::posix::ServerSize(fd, uncached), 9000);
  for (const off_t size : {off_t{20000}, off_t{8192}, off_t{100}, off_t{0}}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(ftruncate(fd, size), 0);
    EXPECT_EQ(platform::posix::ServerSize(fd, uncached), size);
  }
  close(uncached);
  close(fd);
}

}  // namespace
