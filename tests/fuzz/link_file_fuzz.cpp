// SPDX-License-Identifier: MIT
// Any bytes as a link file, read by the door and by the setup utility. The
// setup utility's reading must survive its own save: a load followed by a
// save never moves a value to another line.
#include <cstdint>

#include "common/link_file.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckDoorReading(fakes::FakeHost& fake, const std::vector<Text>& lines) {
  const LinkFileReading reading = ReadLinkFile(fake.files, 0);
  if (lines.size() < kLinkFileLines) {
    FUZZ_CHECK(reading.failedStage == Text("Not all 10 lines in LINKTO"));
    return;
  }
  if (reading.failedStage) {
    FUZZ_CHECK(*reading.failedStage == "Not all 10 lines in LINKTO" ||
               *reading.failedStage == "L:2");
    return;
  }
  for (std::size_t i = 0; i < reading.lines.size(); ++i) FUZZ_CHECK(reading.lines[i] == lines[i]);
  const LinkSettings& settings = reading.settings;
  FUZZ_CHECK(settings.parity >= 0 && settings.parity <= 2);
  FUZZ_CHECK(settings.dataBits == 7 || settings.dataBits == 8);
  FUZZ_CHECK(settings.stopBits >= 0 && settings.stopBits <= 9);
  FUZZ_CHECK(settings.lockedPort == lines[9]);
}

void CheckSetupReading(fakes::FakeHost& fake, const std::vector<Text>& lines) {
  const auto items = ReadLinkItems(fake.files, "LINKTO.BBS");
  FUZZ_CHECK(items.ok() == (lines.size() >= kLinkFileLines));
  if (!items.ok()) return;
  // Each line is its item without leading blanks; the drop file's location
  // (item 1) loses its trailing blanks too.
  for (std::size_t i = 0; i < items.value.size(); ++i) {
    const Text item = TrimLeadingBlanks(lines[i]);
    FUZZ_CHECK(items.value[i] == (i == 0 ? TrimTrailingBlanks(item) : item));
  }
  FUZZ_CHECK(WriteLinkFile(fake.files, "LINKTO.1", items.value) == platform::FileError::kNone);
  const auto again = ReadLinkItems(fake.files, "LINKTO.1");
  FUZZ_CHECK(again.ok() && again.value == items.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::FakeHost fake;
  fake.files.files["LINKTO.BBS"] = Text(fuzz::Bytes(data, size));
  const std::vector<Text> lines = fake.files.ReadTextLines("LINKTO.BBS").value;
  CheckDoorReading(fake, lines);
  CheckSetupReading(fake, lines);
  return 0;
}
