// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/main_config.h"
#include "tests/fakes/fake_host.h"

namespace {

using namespace std::string_literals;

// Checks how fixed 80-byte records are written to and read from a file, with an in-memory file
// system in place of a disk. Each test gets a new fake whose `files` map holds whole file contents
// by name, so a test seeds bytes there, calls ReadMainRecords or WriteMainRecords, and compares
// the bytes or the records that result. AsRecord gives the stored form of one record, and Blanks
// builds the padding of the expected bytes. A failure is arranged by file name in failOnOpen or
// failOnWrite before the call it should hit.
std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

class MainRecordsTest : public ::testing::Test {
 protected:
  fakes::FakeFileSystem files;
};

TEST_F(MainRecordsTest, AsRecordCutsOrFills) {
  // The path is 10 characters, so 70 blanks bring it to 80; five characters of the 85 are cut
  // below.
  EXPECT_EQ(AsRecord("C:\\NATTER\\"), "C:\\NATTER\\" + Blanks(70));
  EXPECT_EQ(AsRecord(""), Blanks(80));
  EXPECT_EQ(AsRecord(std::string(85, 'x')), std::string(80, 'x'));
}

TEST_F(MainRecordsTest, OneRecordMakesAnEightyByteFile) {
  ASSERT_EQ(WriteMainRecords(files, "SETUP.CFG", {"C:\\NATTER\\"}), platform::FileError::kNone);
  EXPECT_EQ(files.files["SETUP.CFG"], "C:\\NATTER\\" + Blanks(70));
}

TEST_F(MainRecordsTest, FiveRecordsMakeAFourHundredByteFile) {
  ASSERT_EQ(WriteMainRecords(files, "SETUP.2", {"D:\\DOORS\\", "", "two", "three", "four"}),
            platform::FileError::kNone);
  // Each record is filled by itself: 9 + 71, 0 + 80, 3 + 77, 5 + 75 and 4 + 76. The empty record
  // still takes its 80 bytes, which is what puts "two" at offset 160.
  EXPECT_EQ(files.files["SETUP.2"], "D:\\DOORS\\" + Blanks(71) + Blanks(80) + "two" + Blanks(77) +
                                        "three" + Blanks(75) + "four" + Blanks(76));
  EXPECT_EQ(files.files["SETUP.2"].size(), 400u);
}

TEST_F(MainRecordsTest, LongerFileKeepsRecordsNotWritten) {
  // The s suffix keeps the leading zero byte; as a plain C string the last piece would end there
  // and add nothing.
  const std::string tail = std::string(80, 'B') + std::string(80, 'C') + "\0\x1a odd tail"s;
  files.files["SETUP.CFG"] = std::string(80, 'A') + tail;
  ASSERT_EQ(WriteMainRecords(files, "SETUP.CFG", {"C:\\WALL\\"}), platform::FileError::kNone);
  EXPECT_EQ(files.files["SETUP.CFG"], "C:\\WALL\\" + Blanks(72) + tail);
}

TEST_F(MainRecordsTest, ShortFileIsFilledByTheRecordsWritten) {
  files.files["SETUP.CFG"] = "C:\\OLD";  // shorter than one record
  // Both records go out whole, so the 6 old bytes are covered and the file grows to 160.
  ASSERT_EQ(WriteMainRecords(files, "SETUP.CFG", {"a", "b"}), platform::FileError::kNone);
  EXPECT_EQ(files.files["SETUP.CFG"], "a" + Blanks(79) + "b" + Blanks(79));
}

TEST_F(MainRecordsTest, ReadsRecordsWithTrailingBlanksRemoved) {
  // Three records are stored but five are read by default. The two past the end come back as 80
  // zero bytes, which are not blanks and so are not trimmed.
  files.files["SETUP.3"] = "C:\\NATTER\\" + Blanks(70) + Blanks(80) + "  lead" + Blanks(74);
  const auto records = ReadMainRecords(files, "SETUP.3");
  ASSERT_TRUE(records.ok());
  const std::vector<std::string> expected = {
      "C:\\NATTER\\", "", "  lead", std::string(80, '\0'), std::string(80, '\0'),
  };
  EXPECT_EQ(records.value, expected);
  EXPECT_EQ(ReadMainRecords(files, "SETUP.3", 1).value, std::vector<std::string>{"C:\\NATTER\\"});
}

TEST_F(MainRecordsTest, RecordPartlyPastTheEndReadsZeroBytes) {
  files.files["SETUP.CFG"] = "C:\\X\\ ";
  const auto records = ReadMainRecords(files, "SETUP.CFG", 1);
  ASSERT_TRUE(records.ok());
  EXPECT_EQ(records.value[0],
            "C:\\X\\ " + std::string(74, '\0'));  // the zero bytes shield the blank
}

// An editor load of a missing file creates it empty; saving the five
// records back gives the 400-byte file of zero-byte records 2 to 5.
TEST_F(MainRecordsTest, MissingFileIsCreatedAndZeroRecordsSurviveASave) {
  const auto records = ReadMainRecords(files, "SETUP.7");
  ASSERT_TRUE(records.ok());
  // Counted before the content is looked at, because operator[] on the map would itself insert an
  // empty file.
  ASSERT_EQ(files.files.count("SETUP.7"), 1u);
  EXPECT_EQ(files.files["SETUP.7"], "");
  EXPECT_EQ(records.value, std::vector<std::string>(5, std::string(80, '\0')));

  // One record on disk and four past its end: the save writes those as 4 * 80 = 320 zero bytes.
  files.files["SETUP.8"] = "C:\\NATTER\\" + Blanks(70);
  auto loaded = ReadMainRecords(files, "SETUP.8");
  ASSERT_TRUE(loaded.ok());
  ASSERT_EQ(WriteMainRecords(files, "SETUP.8", loaded.value), platform::FileError::kNone);
  EXPECT_EQ(files.files["SETUP.8"], "C:\\NATTER\\" + Blanks(70) + std::string(320, '\0'));
}

// A node's first save makes its file only whole: one that fails (a power
// cut before the replace) leaves no file, never an empty one.
TEST_F(MainRecordsTest, AFailedFirstSaveLeavesNoFile) {
  files.failOnWrite["SETUP.3"] = platform::FileError::kDiskFull;
  EXPECT_EQ(WriteMainRecords(files, "SETUP.3", {"C:\\NATTER\\"}), platform::FileError::kDiskFull);
  EXPECT_EQ(files.files.count("SETUP.3"), 0u);
  files.failOnWrite.clear();
  ASSERT_EQ(WriteMainRecords(files, "SETUP.3", {"C:\\NATTER\\"}), platform::FileError::kNone);
  EXPECT_EQ(files.files["SETUP.3"], AsRecord("C:\\NATTER\\"));
}

TEST_F(MainRecordsTest, FailuresAreReported) {
  files.failOnOpen["SETUP.CFG"] = platform::FileError::kPathNotFound;
  EXPECT_EQ(ReadMainRecords(files, "SETUP.CFG").error, platform::FileError::kPathNotFound);
  EXPECT_EQ(WriteMainRecords(files, "SETUP.CFG", {"x"}), platform::FileError::kPathNotFound);
  // A failed write must leave the earlier content as it was, even though it is shorter than a
  // record.
  files.files["SETUP.1"] = "keep me";
  files.failOnWrite["SETUP.1"] = platform::FileError::kDiskFull;
  EXPECT_EQ(WriteMainRecords(files, "SETUP.1", {"x"}), platform::FileError::kDiskFull);
  EXPECT_EQ(files.files["SETUP.1"], "keep me");
}

}  // namespace
