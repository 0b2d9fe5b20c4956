// SPDX-License-Identifier: MIT
// The node number from any command line: the arguments are the input's parts
// between zero bytes, joined as the door joins them.
#include <cstdint>
#include <vector>

#include "door/startup.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::Split(fuzz::Bytes(data, size), '\0');
  std::vector<const char*> argv = {"NATTER"};
  for (const std::string& part : parts) argv.push_back(part.c_str());
  const Text commandLine = JoinArguments(static_cast<int>(argv.size()), argv.data());

  const std::optional<std::int16_t> node = NodeFromCommandLine(commandLine);
  // A node exactly when there is an N; two characters hold at most -9 to 99.
  FUZZ_CHECK(node.has_value() == (commandLine.find_first_of("Nn") != Text::npos));
  if (node) FUZZ_CHECK(*node >= -9 && *node <= 99);
  return 0;
}
