// SPDX-License-Identifier: MIT
// Any bytes as NATLINK.DAT: read strictly, either a state that is written
// back within its bound and reads back to the same text, or one error line
// that names the file; read leniently, always a state within the bound.
#include <cstdint>

#include "link/link_state.h"
#include "tests/fakes/fake_link_host.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::FakeLinkHost fake;
  fake.files.files["NATLINK.DAT"] = Text(fuzz::Bytes(data, size));
  const LinkStateReading strict = ReadLinkState(fake.host, "NATLINK.DAT");
  if (strict.state) {
    const Text text = LinkStateText(*strict.state);
    FUZZ_CHECK(text.size() <= kStateBytesWritten);
    fake.files.files["NATLINK.DAT"] = text;
    const LinkStateReading again = ReadLinkState(fake.host, "NATLINK.DAT");
    FUZZ_CHECK(again.state && LinkStateText(*again.state) == text);
  } else {
    FUZZ_CHECK(strict.error.rfind("NATLINK.DAT", 0) == 0);
    FUZZ_CHECK(strict.error.find('\n') == Text::npos);
  }
  fake.files.files["NATLINK.DAT"] = Text(fuzz::Bytes(data, size));
  const LinkStateReading lenient = ReadLinkState(fake.host, "NATLINK.DAT", /*lenient=*/true);
  FUZZ_CHECK(lenient.state.has_value());
  FUZZ_CHECK(LinkStateText(*lenient.state).size() <= kStateBytesWritten);
  return 0;
}
