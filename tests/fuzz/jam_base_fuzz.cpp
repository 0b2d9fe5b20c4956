// SPDX-License-Identifier: MIT
// Any bytes as a JAM message base: the first two bytes give the length of the
// .jdx, the next two the length of the .jdt, which follow; the rest is the
// .jhr. The reader never crashes and never reads past a message's needs, and
// an import either puts clean entries on the wall or leaves it unchanged.
#include <cstdint>

#include "link/jam_reader.h"
#include "link/link_run.h"
#include "tests/fakes/fake_link_host.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::size_t TakeLength(std::string_view& bytes) {
  if (bytes.size() < 2) return 0;
  const std::size_t length =
      static_cast<unsigned char>(bytes[0]) | static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
  bytes.remove_prefix(2);
  return length;
}

void CheckReader(fakes::FakeLinkHost& fake) {
  Text error;
  auto jam = JamBase::Open(fake.foreign, "b", error);
  if (!jam) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == Text::npos);
    return;
  }
  for (std::uint32_t i = 0; i < jam->Count() && i < 64; ++i) {
    const JamResult read = jam->Read(i);
    if (read.message) {
      FUZZ_CHECK(read.message->text.size() <= kTextBytesRead);
    } else {
      FUZZ_CHECK(!read.error.empty() && read.error.find('\n') == Text::npos);
    }
  }
}

void CheckImport(fakes::FakeLinkHost& fake) {
  const Text wall(1280, 'w');
  fake.files.files["CONVERS.TXT"] = wall;
  const int status = RunNatterlink(fake.host, {"import"});
  FUZZ_CHECK(status == kExitDone || status == kExitFailed);
  const Text& after = fake.files.files["CONVERS.TXT"];
  if (status == kExitFailed) {
    FUZZ_CHECK(after == wall);
    return;
  }
  FUZZ_CHECK(after.size() == 1280);
  for (const char c : after) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::Bytes(data, size);
  const std::size_t indexLength = std::min(TakeLength(bytes), bytes.size());
  const Text index(bytes.substr(0, indexLength));
  bytes.remove_prefix(indexLength);
  const std::size_t textLength = std::min(TakeLength(bytes), bytes.size());
  const Text texts(bytes.substr(0, textLength));
  bytes.remove_prefix(textLength);
  fakes::FakeLinkHost fake;
  fake.files.files["b.jdx"] = index;
  fake.files.files["b.jdt"] = texts;
  fake.files.files["b.jhr"] = Text(bytes);
  fake.files.files["NATLINK.CFG"] =
      "ADDRESS 21:1/100\nUPLINK 21:1/1\nAREA A\nORIGIN O\nTAG T\nPACKETS p\nJAM b\n";
  CheckReader(fake);
  CheckImport(fake);
  return 0;
}
