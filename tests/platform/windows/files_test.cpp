// SPDX-License-Identifier: MIT
// The Windows file binding on real temporary directories: text lines, whole
// replacements, record files and their byte-range locks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/windows/windows_files.h"
#include "tests/platform/windows/windows_temp_dir.h"
// windows.h names its own ReplaceFile with a macro.
#undef ReplaceFile

namespace {

using platform::FileError;
using platform::LockMode;
using platform::windows::WindowsFileSystem;
using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// googletest builds a new fixture for every test, so no test sees another's files. The members are
// destroyed in reverse order, files before dir.
class WindowsFilesTest : public ::testing::Test {
 protected:
  tests::WindowsTempDir dir;
  WindowsFileSystem files;
};

TEST_F(WindowsFilesTest, ReadsLinesEndedEveryWayUpToCtrlZ) {
  // One line ends in CR LF, one in LF alone, and the last is cut off by Ctrl-Z (1Ah) yet still
  // counts as a line. The \x1a escape stops by itself because i is no hex digit.
  tests::WriteBytes(dir / "DOOR.SYS", "COM1:\r\n38400\nlast\x1aignored\r\n");
  const auto lines = files.ReadTextLines(dir / "DOOR.SYS");
  ASSERT_TRUE(lines.ok());
  EXPECT_EQ(lines.value, (std::vector<std::string>{"COM1:", "38400", "last"}));
}

TEST_F(WindowsFilesTest, NamesMatchWithoutRegardToCaseAndEitherSlash) {
  tests::WriteBytes(dir / "door.sys", "one\r\n");
  std::string forward = dir.path() + "/DOOR.SYS";
  EXPECT_TRUE(files.ReadTextLines(dir / "DOOR.SYS").ok());
  EXPECT_TRUE(files.ReadTextLines(forward).ok());
}

TEST_F(WindowsFilesTest, FailuresHaveTheirDosNames) {
  EXPECT_EQ(files.ReadTextLines(dir / "MISSING.TXT").error, FileError::kFileNotFound);
  // Here the directory is missing rather than the last name, and the two failures must stay
  // distinct.
  EXPECT_EQ(files.ReadTextLines(dir / "NODIR\\MISSING.TXT").error, FileError::kPathNotFound);
  EXPECT_EQ(files.ReadTextLines("").error, FileError::kBadFileName);
  // The explicit length of 3 keeps the NUL inside the name. Built from the bare literal it would
  // be just "A", an ordinary missing file.
  EXPECT_EQ(files.ReadTextLines(std::string("A\0B", 3)).error, FileError::kBadFileName);
  EXPECT_EQ(files.OpenRecordFile(dir / "NODIR\\WALL.DAT").error, FileError::kPathNotFound);
}

TEST_F(WindowsFilesTest, TheCurrentDirectoryIsTheOneFilesAreOpenedIn) {
  const std::wstring here = platform::windows::WidePath(dir.path());
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
  const std::string current = files.CurrentDirectory();
  // The directory belongs to the whole process, so it is put back before the result is checked.
  // Windows also won't remove a directory that is a process's current one.
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(platform::windows::WidePath(current), here);
}

TEST_F(WindowsFilesTest, ReplaceLeavesTheNewFileAndNothingElse) {
  tests::WriteBytes(dir / "LINKTO.1", "old");
  ASSERT_EQ(files.ReplaceFile(dir / "LINKTO.1", "new\r\n"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "LINKTO.1"), "new\r\n");
  ASSERT_EQ(files.ReplaceFile(dir / "LINKTO.2", "made"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "LINKTO.2"), "made");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  // Only the two targets may remain: one replaced, one newly made. A third entry would be a
  // working file left behind by a replacement.
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(files.ReplaceFile(dir / "NODIR\\LINKTO.1", "x"), FileError::kPathNotFound);
}

TEST_F(WindowsFilesTest, RecordFilesReadZeroBytesPastTheirEnd) {
  auto opened = files.OpenRecordFile(dir / "WALL.DAT");
  ASSERT_TRUE(opened.ok());
  auto& file = *opened.value;
  EXPECT_EQ(file.Size().value, 0u);
  // Writing 80 bytes at offset 80 of an empty file makes it 160 bytes long, and the skipped bytes
  // 0 to 79 must read as zeros.
  ASSERT_EQ(file.Write(80, std::string(80, 'b')), FileError::kNone);
  ASSERT_EQ(file.Flush(), FileError::kNone);
  EXPECT_EQ(file.Size().value, 160u);
  EXPECT_EQ(file.Read(0, 80).value, std::string(80, '\0'));
  // Bytes 120 to 159 are in the file and 160 to 199 lie past its end, hence 40 letters and then 40
  // zeros. The read still returns the full 80 bytes.
  EXPECT_EQ(file.Read(120, 80).value, std::string(40, 'b') + std::string(40, '\0'));
  // Closes the file before its bytes are read by name. The size is still 160 then, so reading past
  // the end did not lengthen it.
  opened.value.reset();
  EXPECT_EQ(tests::ReadBytes(dir / "WALL.DAT").size(), 160u);
}

TEST_F(WindowsFilesTest, ReadOnlyFilesOpenForReadingAlone) {
  tests::WriteBytes(dir / "WALL.DAT", "abc");
  const std::wstring wide = platform::windows::WidePath(dir / "WALL.DAT");
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  // Tries whether the attribute really stops this user from writing, since the refusals expected
  // below depend on it. CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
  HANDLE writable =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (writable != INVALID_HANDLE_VALUE) {
    CloseHandle(writable);
    // GTEST_SKIP returns from the test at once, so the handle is closed and the attribute cleared
    // first; Windows refuses to delete a read-only file.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this user may write a read-only file (Wine run as root)";
  }
  // A shared opening succeeds on a read-only file and refuses only the write, while an exclusive
  // one is already refused at opening.
  auto opened = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kShared, 0);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->Read(0, 3).value, "abc");
  EXPECT_EQ(opened.value->Write(0, "x"), FileError::kAccessDenied);
  // Lets go of the shared lock first, so that the exclusive opening is refused for the file's
  // attribute and not for a busy lock.
  opened.value.reset();
  EXPECT_EQ(files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0).error,
            FileError::kAccessDenied);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

struct LockCase {
  LockMode held;
  LockMode wanted;
  bool granted;
};

// Both openings come from one process, so locks must conflict between two openings of a file and
// not merely between processes. Only two shared locks go together.
TEST_F(WindowsFilesTest, LocksConflictAsReadersAndWritersDo) {
  const LockCase cases[] = {
      {LockMode::kShared, LockMode::kShared, true},
      {LockMode::kShared, LockMode::kExclusive, false},
      {LockMode::kExclusive, LockMode::kShared, false},
      {LockMode::kExclusive, LockMode::kExclusive, false},
  };
  for (const LockCase& c : cases) {
    // The limit of 0 makes a conflict answer at once. Both openings end with the loop's pass, so
    // the next case starts with the file unlocked.
    auto holder = files.OpenRecordFile(dir / "WALL.DAT", c.held, 0);
    ASSERT_TRUE(holder.ok());
    const auto second = files.OpenRecordFile(dir / "WALL.DAT", c.wanted, 0);
    EXPECT_EQ(second.ok(), c.granted);
    if (!c.granted) {
      EXPECT_EQ(second.error, FileError::kFileBusy);
    }
  }
}

TEST_F(WindowsFilesTest, AWaitForABusyLockEndsAtItsLimit) {
  auto holder = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0);
  ASSERT_TRUE(holder.ok());
  const auto start = Steady::now();
  const auto second = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0.3);
  const double waited = SecondsSince(start);
  EXPECT_EQ(second.error, FileError::kFileBusy);
  // Slightly under the 0.3 s asked for, to allow for clock rounding. The upper bound is loose so
  // that a busy machine does not fail the test.
  EXPECT_GE(waited, 0.29);
  EXPECT_LT(waited, 30.0);
}

TEST_F(WindowsFilesTest, AWaitingLockIsTakenWhenTheHolderLetsGo) {
  auto holder = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0);
  ASSERT_TRUE(holder.ok());
  // The helper lets go about 100 ms into the wait below, whose 60 s limit is only a backstop.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.value.reset();
  });
  const auto second = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 60);
  // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
  // still joinable would terminate the program.
  release.join();
  ASSERT_TRUE(second.ok());
  // The lock is held: a third opener finds it busy.
  EXPECT_EQ(files.OpenRecordFile(dir / "WALL.DAT", LockMode::kShared, 0).error,
            FileError::kFileBusy);
}

TEST_F(WindowsFilesTest, UnlockingLetsTheNextOpenerInBeforeTheClose) {
  auto holder = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0);
  ASSERT_TRUE(holder.ok());
  ASSERT_EQ(holder.value->Write(0, std::string(80, 'u')), FileError::kNone);
  // Gives up the lock but keeps the file open: the next opener gets in at once and reads the 80
  // bytes written, and the old holder can still flush.
  holder.value->Unlock();
  auto next = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(holder.value->Flush(), FileError::kNone);
  EXPECT_EQ(next.value->Read(0, 80).value, std::string(80, 'u'));
}

TEST_F(WindowsFilesTest, TheLockHolderReadsAndWritesThroughItsLock) {
  auto holder = files.OpenRecordFile(dir / "WALL.DAT", LockMode::kExclusive, 0);
  ASSERT_TRUE(holder.ok());
  // Sixteen stretches of 80 bytes; the read at 1200 takes the last, 1200 to 1279. Windows
  // byte-range locks bind reads and writes through other handles, so the holder has to use the
  // handle that owns the lock.
  ASSERT_EQ(holder.value->Write(0, std::string(1280, 'w')), FileError::kNone);
  EXPECT_EQ(holder.value->Flush(), FileError::kNone);
  EXPECT_EQ(holder.value->Read(1200, 80).value, std::string(80, 'w'));
}

}  // namespace
