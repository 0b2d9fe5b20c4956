// SPDX-License-Identifier: MIT
// The wall link's own files on the host: made with the link's permissions
// whatever the umask, packets that never replace a file, and the character
// sets of other systems' messages through the C library.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/posix/posix_files.h"
#include "platform/posix/posix_link_host.h"
#include "tests/fixtures/temp_directory.h"

namespace {

using platform::posix::PosixCharsets;
using platform::posix::PosixOwnFiles;

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Puts the umask back as it was, whatever a test set.
struct UmaskKept {
  mode_t old = umask(0);
  UmaskKept() { umask(old); }
  ~UmaskKept() { umask(old); }
};

TEST(PosixOwnFiles, EveryFileMadeGetsTheModeWhateverTheUmask) {
  UmaskKept kept;
  tests::TempDirectory dir;
  umask(0);
  PosixOwnFiles own;
  own.SetCreationMode(0640);
  platform::posix::PosixFileSystem files;
  ASSERT_EQ(files.ReplaceFile(dir / "NATLINK.DAT", "x"), platform::FileError::kNone);
  ASSERT_TRUE(files.OpenRecordFile(dir / "NATLINK.LCK").ok());
  ASSERT_TRUE(own.CreateNew(dir / "0000abcd.pkt", "PKT").value);
  for (const char* name : {"NATLINK.DAT", "NATLINK.LCK", "0000abcd.pkt"}) {
    EXPECT_EQ(ModeOf(dir / name), 0640u) << name;
  }
  // A file an older version made with the umask's mode is given the link's.
  tests::WriteBytes(dir / "NATLINK.OUT", "old");
  chmod((dir / "NATLINK.OUT").c_str(), 0666);
  EXPECT_EQ(own.KeepMode(dir / "NATLINK.OUT", 0660), platform::FileError::kNone);
  EXPECT_EQ(ModeOf(dir / "NATLINK.OUT"), 0660u);
  EXPECT_EQ(own.KeepMode(dir / "missing", 0660), platform::FileError::kNone);
}

TEST(PosixOwnFiles, ANewFileNeverTakesTheNameOfAnother) {
  tests::TempDirectory dir;
  PosixOwnFiles own;
  tests::WriteBytes(dir / "0000abcd.pkt", "theirs");
  const platform::FileResult<bool> made = own.CreateNew(dir / "0000abcd.pkt", "ours");
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE(made.value);
  EXPECT_EQ(tests::ReadBytes(dir / "0000abcd.pkt"), "theirs");
  // Nothing is left beside it; a missing directory is its error.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(own.CreateNew(dir / "none/0000abcd.pkt", "x").error,
            platform::FileError::kPathNotFound);
}

TEST(PosixOwnFiles, OfManyMakingOneNameAtOnceExactlyOneGetsIt) {
  tests::TempDirectory dir;
  constexpr int kMakers = 8;
  std::atomic<int> made{0};
  std::vector<std::thread> makers;
  for (int n = 0; n < kMakers; ++n) {
    makers.emplace_back([&, n] {
      PosixOwnFiles own;
      if (own.CreateNew(dir / "0000abcd.pkt", "maker " + std::to_string(n)).value) ++made;
    });
  }
  for (std::thread& maker : makers) maker.join();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(tests::ReadBytes(dir / "0000abcd.pkt").substr(0, 6), "maker ");
}

TEST(PosixCharsets, TheSetsThatEchoesCarry) {
  struct Case {
    const char* set;
    std::string bytes;
    std::u32string text;
  } cases[] = {
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", U"Café €"},
      {"ISO-8859-1", "Caf\xE9", U"Café"},
      {"CP850", "Caf\x82 \xD5", U"Café ı"},
      {"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2", U"Привет"},
      {"CP1252", "Caf\xE9 \x80", U"Café €"},
      {"CP437", "Caf\x82", U"Café"},
      // A byte that is no UTF-8, and a character cut off at the end.
      {"UTF-8", "a\xFF" "b\xC3", U"a\uFFFDb\uFFFD"},
  };
  PosixCharsets charsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const auto text = charsets.Decode(c.set, c.bytes);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == c.text);
  }
  EXPECT_FALSE(charsets.Decode("NO-SUCH-SET", "x"));
}

}  // namespace
