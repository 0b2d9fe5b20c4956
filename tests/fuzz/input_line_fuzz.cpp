// SPDX-License-Identifier: MIT
// The line editor fed with any caller bytes in any units. The input's first
// byte is the maximum length, the second says how the wait ends after the
// last unit (Enter, a hang-up, or the idle limit); then each unit is a header
// byte (its length in the low seven bits, the high bit for a local key) and
// that many bytes, arriving one second after the one before.
#include <cstdint>
#include <string>

#include "common/text.h"
#include "door/door.h"
#include "door/terminal/input.h"
#include "door/terminal/local_ansi.h"
#include "tests/door/terminal/door_rig.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsWallText(std::string_view line) {
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// The pure helpers on the same bytes.
void CheckHelpers(std::string_view bytes) {
  const Text printable = PrintableBytes(bytes);
  FUZZ_CHECK(IsWallText(printable));
  FUZZ_CHECK(printable.size() <= bytes.size());
  if (IsEnter(bytes)) FUZZ_CHECK(bytes.front() == '\r' && printable.empty());
}

// Schedules the units; gives the second of the last arrival.
double ScheduleUnits(fakes::FakeHost& fake, std::string_view input) {
  double at = 0;
  while (!input.empty()) {
    const std::uint8_t header = fuzz::TakeByte(input);
    const std::string_view unit = input.substr(0, header & 0x7f);
    input.remove_prefix(unit.size());
    at += 1;
    if ((header & 0x80) != 0) {
      fake.Key(Text(unit), at);
    } else {
      fake.Caller(Text(unit), at);
    }
  }
  return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::Bytes(data, size);
  CheckHelpers(input);
  const auto maxLength = static_cast<std::int16_t>(fuzz::TakeByte(input));
  const std::uint8_t ending = fuzz::TakeByte(input);

  // A remote caller on the BBS's connection, as the terminal tests make one.
  terminal_test::DoorRig rig;
  rig.Remote();
  fakes::FakeHost& fake = rig.fake;
  Door& door = rig.door;

  const double last = ScheduleUnits(fake, input);
  if (ending % 3 == 0) fake.Caller("\r", last + 1);
  if (ending % 3 == 1) fake.line().hangUpAt = fake.clock.now + last + 1;

  try {
    const Text line = InputLine(door, maxLength);
    FUZZ_CHECK(IsWallText(line));
  } catch (const fakes::ProgramEnded& ended) {
    // Only the hang-up or the idle limit ends the visit here, through EndRun.
    FUZZ_CHECK(ended.status == 0);
  }
  return 0;
}
