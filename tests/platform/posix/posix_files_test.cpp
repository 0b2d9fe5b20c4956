// SPDX-License-Identifier: MIT
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/fixtures/temp_directory.h"

namespace {

using platform::FileError;
using platform::LockMode;
using platform::posix::PosixFileSystem;
namespace fs = std::filesystem;

// The order in which directory_iterator yields entries is unspecified, so the names are sorted to
// compare with a literal list. Sorting goes by byte value: "CONVERS.TXT" comes before "setup.cfg",
// and expected lists must be written in that order. Tests compare the whole listing, so a leftover
// temporary file or a second spelling of a name makes them fail.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode also
// carries, so a regular file compares equal to a plain 0640. The struct starts zeroed, and a path
// that stat cannot reach therefore gives 0.
unsigned ModeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(PosixReadTextLines, SplitsAtLineEndsAndStopsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // "\x1a" and "c" are separate literals because a hex escape takes in every hex digit after it,
  // and "\x1ac" would be one escape. The string with a zero byte is built with its length, 5 and
  // 3, since it would otherwise end at that byte.
  const Case cases[] = {
      {"CR LF", "JOHN DOE\r\nCOM1:\r\n", {"JOHN DOE", "COM1:"}},
      {"LF only", "JOHN DOE\nCOM1:\n", {"JOHN DOE", "COM1:"}},
      {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"empty lines kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"lone CR is no line end", "a\rb\r\n", {"a\rb"}},
      {"Ctrl-Z after the last line", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"Ctrl-Z ends the text",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"last line without end", "a\r\nlast", {"a", "last"}},
      {"empty file", "", {}},
      {"only Ctrl-Z", "\x1a", {}},
      {"bytes kept as they are",
       std::string("\xb0\x00\xdb\r\n", 5),
       {std::string("\xb0\x00\xdb", 3)}},
  };
  tests::TempDirectory dir;
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tests::WriteBytes(dir / "LINES.TXT", c.bytes);
    const auto result = files.ReadTextLines(dir / "LINES.TXT");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value, c.lines);
  }
}

TEST(PosixReadTextLines, NamesMatchWithoutRegardToCase) {
  tests::TempDirectory dir;
  fs::create_directory(dir / "natter");
  tests::WriteBytes(dir / "natter/door.sys", "COM1:\r\n");
  PosixFileSystem files;
  // Two steps are needed to reach the file: the backslashes become slashes, then NATTER and
  // DOOR.SYS are matched to natter and door.sys. The directory's own path stays as it is.
  const std::string dos = dir.path() + "\\NATTER\\DOOR.SYS";  // a DOS path under a native one
  const auto result = files.ReadTextLines(dos);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value, std::vector<std::string>{"COM1:"});

  // Now two entries differ only in case. "Door.Sys" is spelled like neither, so no choice is made
  // between them and the file counts as not found, while an exact spelling still reaches its own
  // entry.
  tests::WriteBytes(dir / "natter/DOOR.SYS", "COM2:\r\n");
  EXPECT_EQ(files.ReadTextLines(dir / "natter/Door.Sys").error, FileError::kFileNotFound);
  EXPECT_EQ(files.ReadTextLines(dir / "natter/DOOR.SYS").value, std::vector<std::string>{"COM2:"});
}

// Each path goes through opening, replacing and reading, and all three must give the same error.
// Opening and replacing can both create a file, so the listing at the end also proves that no
// refused call left one behind.
TEST(PosixFiles, FailuresHaveTheirDosKinds) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "A", "a file");
  fs::create_directory(dir / "SUB");
  struct Case {
    std::string path;
    FileError error;
    const char* description;
  };
  const Case cases[] = {
      {dir / "MISSING/SETUP.CFG", FileError::kPathNotFound, "Path not found"},
      {dir / "A/SETUP.CFG", FileError::kPathNotFound, "Path not found"},
      // A directory: access denied, as DOS said, kept apart for the messages.
      {dir / "SUB", FileError::kIsDirectory, "Access denied"},
      // The name must not shorten to the existing file A.
      {dir / std::string("A\0B", 3), FileError::kBadFileName, "Bad file name"},
      {std::string(80, '\0') + "CONVERS.TXT", FileError::kBadFileName, "Bad file name"},
      {"", FileError::kBadFileName, "Bad file name"},
      {dir / std::string(300, 'N'), FileError::kBadFileName, "Bad file name"},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.OpenRecordFile(c.path).error, c.error);
    EXPECT_EQ(files.ReplaceFile(c.path, "x"), c.error);
    EXPECT_EQ(platform::Describe(c.error), c.description);
    EXPECT_EQ(files.ReadTextLines(c.path).error, c.error);
  }
  EXPECT_EQ(files.ReadTextLines(dir / "LINKTO.BBS").error, FileError::kFileNotFound);
  // A text file past the bound is no link file or drop file.
  tests::WriteBytes(dir / "HUGE.SYS", std::string(platform::kLargestTextFile + 1, 'x'));
  // The file is one byte longer than kLargestTextFile, the smallest size that is over the bound.
  EXPECT_EQ(files.ReadTextLines(dir / "HUGE.SYS").error, FileError::kTooLarge);
  EXPECT_EQ(platform::Describe(FileError::kTooLarge), "File error");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"A", "HUGE.SYS", "SUB"}));
}

TEST(PosixRecordFile, CreatesAMissingFileEmptyUnderTheGivenName) {
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "setup.cfg", "");
  PosixFileSystem files;
  auto opened = files.OpenRecordFile(dir / "CONVERS.TXT");
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->Size().value, 0u);
  // Reading an empty file is no error: all 80 bytes asked for come back as zeros.
  EXPECT_EQ(opened.value->Read(0, 80).value, std::string(80, '\0'));
  ASSERT_TRUE(files.OpenRecordFile(dir / "SETUP.CFG").ok());  // the existing setup.cfg
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"CONVERS.TXT", "setup.cfg"}));
}

TEST(PosixRecordFile, ReadsZerosPastTheEndAndWritesInPlace) {
  tests::TempDirectory dir;
  const std::string path = dir / "CONVERS.TXT";
  tests::WriteBytes(path, std::string(100, 'a'));
  PosixFileSystem files;
  auto opened = files.OpenRecordFile(path, LockMode::kExclusive, 1);
  ASSERT_TRUE(opened.ok());
  platform::RecordFile& file = *opened.value;

  // The file has 100 bytes, so a read of 80 at offset 80 finds 20 of them and fills the other 60
  // with zeros. The next read starts wholly past the end and gives zeros only.
  EXPECT_EQ(file.Read(80, 80).value, std::string(20, 'a') + std::string(60, '\0'));
  EXPECT_EQ(file.Read(400, 80).value, std::string(80, '\0'));
  ASSERT_EQ(file.Write(10, "XYZ"), FileError::kNone);
  ASSERT_EQ(file.Write(160, std::string(80, 'r')), FileError::kNone);  // past the end
  ASSERT_EQ(file.Flush(), FileError::kNone);
  EXPECT_EQ(file.Size().value, 240u);
  // The first write replaces bytes 10 to 12 and leaves the other 97. The second starts at 160, so
  // bytes 100 to 159 become a gap of 60 zeros, and the size is 160 + 80 = 240.
  EXPECT_EQ(tests::ReadBytes(path), std::string(10, 'a') + "XYZ" + std::string(87, 'a') +
                                        std::string(60, '\0') + std::string(80, 'r'));
}

TEST(PosixRecordFile, AFullDiskIsReportedAsSuch) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  PosixFileSystem files;
  // On Linux every write to /dev/full fails with "no space left", which tests a full disk without
  // filling one.
  auto opened = files.OpenRecordFile("/dev/full");
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->Write(0, std::string(80, ' ')), FileError::kDiskFull);
  EXPECT_EQ(platform::Describe(FileError::kDiskFull), "Disk full");
}

TEST(PosixRecordFile, AReadOnlyFileCanStillBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  tests::TempDirectory dir;
  const std::string path = dir / "SETUP.CFG";
  tests::WriteBytes(path, "C:\\NATTER\\");
  fs::permissions(path, fs::perms::owner_read);
  PosixFileSystem files;
  // Opening succeeds without write permission, and the refusal comes only with the first Write. A
  // caller cannot take a successful open as proof that it may write.
  auto opened = files.OpenRecordFile(path, LockMode::kShared, 0);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->Read(0, 10).value, "C:\\NATTER\\");
  EXPECT_EQ(opened.value->Write(0, "x"), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(path), "C:\\NATTER\\");
  // Without write permission on the directory no entry can be created, so opening a missing name
  // fails here instead of making an empty file.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(files.OpenRecordFile(dir / "NEW.CFG").error, FileError::kAccessDenied);
}

TEST(PosixReplaceFile, ReplacesTheMatchingFileAndKeepsItsMode) {
  tests::TempDirectory dir;
  const std::string old = dir / "linkto.bbs";
  tests::WriteBytes(old, "old\r\n");
  // 0640 differs from the 0644 that a new file gets under a umask of 022, so a replacement that
  // did not take over the old mode would show.
  chmod(old.c_str(), 0640);
  PosixFileSystem files;
  ASSERT_EQ(files.ReplaceFile(dir / "LINKTO.BBS", "new\r\n"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(old), "new\r\n");
  EXPECT_EQ(ModeOf(old), 0640u);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"linkto.bbs"});
}

TEST(PosixReplaceFile, ANewFileGetsTheModeOfACreatedFile) {
  tests::TempDirectory dir;
  // The umask belongs to the whole process. It is fixed here so that 0666 without 022 gives 0644
  // on any machine, and it is put back before the first ASSERT, which could leave the test early.
  const mode_t mask = umask(022);
  PosixFileSystem files;
  const FileError error = files.ReplaceFile(dir / "LINKTO.4", "line\r\n");
  umask(mask);
  ASSERT_EQ(error, FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "LINKTO.4"), "line\r\n");
  EXPECT_EQ(ModeOf(dir / "LINKTO.4"), 0644u);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"LINKTO.4"});
}

TEST(PosixReplaceFile, AFailedRenameLeavesNoTemporaryFile) {
  tests::TempDirectory dir;
  // A file cannot be renamed over a directory, and the file inside shows that the directory was
  // not emptied or removed to make room.
  fs::create_directory(dir / "LINKTO.BBS");
  tests::WriteBytes(dir / "LINKTO.BBS/inside", "kept");
  PosixFileSystem files;
  EXPECT_NE(files.ReplaceFile(dir / "LINKTO.BBS", "new\r\n"), FileError::kNone);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"LINKTO.BBS"});
  EXPECT_EQ(tests::ReadBytes(dir / "LINKTO.BBS/inside"), "kept");
}

TEST(PosixReplaceFile, AReadOnlyDirectoryAndFileLeaveTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  tests::TempDirectory dir;
  tests::WriteBytes(dir / "LINKTO.BBS", "old\r\n");
  fs::permissions(dir / "LINKTO.BBS", fs::perms::owner_read);
  // Read and search permission stay, so ReadBytes and Entries still work below. Without write
  // permission no entry can be added, renamed or removed.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  PosixFileSystem files;
  EXPECT_EQ(files.ReplaceFile(dir / "LINKTO.BBS", "new\r\n"), FileError::kAccessDenied);
  EXPECT_EQ(tests::ReadBytes(dir / "LINKTO.BBS"), "old\r\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"LINKTO.BBS"});
}

TEST(PosixAppendLine, AppendsToTheMatchingFileOrCreatesIt) {
  tests::TempDirectory dir;
  PosixFileSystem files;
  // The caller passes the line without its end, and AppendLine adds a single "\n", not CR LF.
  ASSERT_EQ(files.AppendLine(dir / "NATTER.LOG", "one"), FileError::kNone);
  ASSERT_EQ(files.AppendLine(dir / "NATTER.LOG", "two"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "NATTER.LOG"), "one\ntwo\n");
  tests::WriteBytes(dir / "other.log", "old\n");
  ASSERT_EQ(files.AppendLine(dir / "OTHER.LOG", "new"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "other.log"), "old\nnew\n");
  EXPECT_EQ(files.AppendLine(dir / "missing/NATTER.LOG", "x"), FileError::kPathNotFound);
}

// A plain open of a fifo for writing waits until some process opens it for reading. Nothing does
// so here, so an AppendLine that waited would hang the test rather than fail it.
TEST(PosixAppendLine, AFifoWithoutAReaderFailsAtOnceInsteadOfWaiting) {
  tests::TempDirectory dir;
  ASSERT_EQ(mkfifo((dir / "NATTER.LOG").c_str(), 0600), 0);
  PosixFileSystem files;
  EXPECT_NE(files.AppendLine(dir / "NATTER.LOG", "x"), FileError::kNone);
}

TEST(PosixAppendLine, WritesOnlyARegularFileAndNoLinkOfAStranger) {
  tests::TempDirectory dir;
  PosixFileSystem files;
  // A link that leads nowhere makes no file at its target.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "DANGLING.LOG").c_str()), 0);
  EXPECT_EQ(files.AppendLine(dir / "DANGLING.LOG", "x"), FileError::kFileNotFound);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  // A link of the directory's owner is followed.
  tests::WriteBytes(dir / "target", "old\n");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "OWN.LOG").c_str()), 0);
  EXPECT_EQ(files.AppendLine(dir / "OWN.LOG", "new"), FileError::kNone);
  EXPECT_EQ(tests::ReadBytes(dir / "target"), "old\nnew\n");
  // A link that another user made in the directory is not.
  if (geteuid() == 0) {
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "STRANGER.LOG").c_str()), 0);
    // lchown changes the link itself, where chown would follow it and change the target. Giving a
    // file to another user takes root, hence the condition around this part.
    ASSERT_EQ(lchown((dir / "STRANGER.LOG").c_str(), 4242, 4242), 0);
    EXPECT_EQ(files.AppendLine(dir / "STRANGER.LOG", "evil"), FileError::kAccessDenied);
    EXPECT_EQ(tests::ReadBytes(dir / "target"), "old\nnew\n");
  }
  // A directory is no log.
  fs::create_directory(dir / "DIR.LOG");
  EXPECT_EQ(files.AppendLine(dir / "DIR.LOG", "x"), FileError::kIsDirectory);
}

// Each child writes lines of 100 copies of its own letter, so bytes of two writers in one line
// show up as mixed letters or a wrong length.
TEST(PosixAppendLine, LinesOfProgramsAppendingAtOnceNeverInterleave) {
  tests::TempDirectory dir;
  const std::string path = dir / "NATTER.LOG";
  constexpr int kWriters = 8;
  constexpr int kLines = 200;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixFileSystem files;
      const std::string line(100, static_cast<char>('a' + w));
      for (int i = 0; i < kLines; ++i) files.AppendLine(path, line);
      // _exit ends the child without running destructors or exit handlers, so it does not clean up
      // the parent's objects, such as dir, or go on with the loop and fork children of its own.
      _exit(0);
    }
    children.push_back(child);
  }
  // Every child must have finished before the log is read, or the count would come out short.
  for (pid_t child : children) waitpid(child, nullptr, 0);
  std::istringstream log(tests::ReadBytes(path));
  int count = 0;
  for (std::string line; std::getline(log, line); ++count) {
    ASSERT_EQ(line, std::string(100, line.front())) << "line " << count;
  }
  // The children ignore what AppendLine returns, so a failed or overwritten line shows only here,
  // as fewer than 8 * 200 = 1600 lines.
  EXPECT_EQ(count, kWriters * kLines);
}

}  // namespace
