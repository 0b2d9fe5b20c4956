// SPDX-License-Identifier: MIT
// The caller's details from any link file and drop file. The input's first
// byte picks the node (its upper bits) and whether the drop file exists (bit
// 0); the rest is the link file up to the first zero byte, then the drop file,
// which lies where the link file's line 1 says.
#include <cstdint>
#include <optional>
#include <set>

#include "common/link_file.h"
#include "common/node_files.h"
#include "common/text.h"
#include "door/door.h"
#include "door/drop_file.h"
#include "tests/fakes/fake_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::set<std::int32_t> kFossilRates = {0, 300, 1200, 2400, 4800, 9600, 19200, 38400};

// The drop file's location shows with its control bytes as '?'.
bool IsStageMessage(const Text& line, const Text& location) {
  const Text shown = MaskControls(location);
  return line == "Unknown" || line == "Not all 10 lines in LINKTO" || line == "L:2" ||
         line == "Where's " + shown + " Door file?" || line == "ErrPars " + shown + ".";
}

void CheckRunState(const DoorState& s) {
  FUZZ_CHECK(s.callerName == TrimBlanks(s.callerName));
  FUZZ_CHECK(s.secondsLeft == 30);
  FUZZ_CHECK(s.remotePort == s.comPort);
  FUZZ_CHECK(s.parity >= 0 && s.parity <= 2);
  FUZZ_CHECK(s.dataBits == 7 || s.dataBits == 8);
  FUZZ_CHECK(s.stopBits >= 0 && s.stopBits <= 9);
  if (s.useFossil == 1) FUZZ_CHECK(kFossilRates.count(s.portSpeed) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::Bytes(data, size);
  const std::uint8_t flags = fuzz::TakeByte(input);
  const int node = flags >> 1;
  const std::size_t split = input.find('\0');
  const std::string_view link = input.substr(0, split);

  fakes::FakeHost fake;
  fake.files.files[LinkFileName(node)] = Text(link);
  for (const Text& line : fake.files.ReadTextLines(LinkFileName(node)).value) {
    SplitFieldMap(line);  // any line, as a field map, is read without harm
  }
  const auto linkLines = fake.files.ReadTextLines(LinkFileName(node)).value;
  const Text location = linkLines.empty() ? Text() : linkLines.front();
  // A link file may name itself as the drop file; it then stays as it is.
  if ((flags & 1) != 0 && split != std::string_view::npos && location != LinkFileName(node)) {
    fake.files.files[location] = Text(input.substr(split + 1));
  }

  Door door(fake.host);
  door.state.nodeNumber = static_cast<std::int16_t>(node);
  std::optional<int> endStatus;
  try {
    ReadCallerInfo(door);
  } catch (const fakes::ProgramEnded& ended) {
    endStatus = ended.status;
  }

  if (!endStatus) {
    CheckRunState(door.state);
    FUZZ_CHECK(fake.process.reported.empty());
    return 0;
  }
  // A failed step ends the door with exit status 0 and its stage message as
  // one plain line (a link file that cannot be opened adds a second naming
  // the files looked for), and the caller has been sent nothing.
  FUZZ_CHECK(*endStatus == 0);
  const auto& reported = fake.process.reported;
  FUZZ_CHECK(!reported.empty() && IsStageMessage(reported.front(), location));
  FUZZ_CHECK(reported.size() == 1 ||
             (reported.size() == 2 && reported.front() == "Unknown" &&
              reported.back().starts_with("Looked for ")));
  FUZZ_CHECK(fake.line().received.empty());
  return 0;
}
