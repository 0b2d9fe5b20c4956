// SPDX-License-Identifier: MIT
// The node files' names formed from a typed value, in its shortest decimal
// form. Apart from node_files.cpp, so that a program that names nodes by
// their numbers alone (the door) takes in no decimal formatting.
#include "common/node_files.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// Magnitudes written out in plain digits; beyond them the exponent form keeps
// a name from running to hundreds of digits.
constexpr double kPlainAbove = 1e-6;
constexpr double kPlainBelow = 1e21;

Text NodeFileName(std::string_view stem, std::string_view nodeZeroName, double value) {
  if (value == 0) return Text(nodeZeroName);
  return Text(stem) + ShortestDecimal(value);
}

}  // namespace

Text MainConfigFileName(double value) {
  return NodeFileName("SETUP.", "SETUP.CFG", value);
}

Text LinkFileName(double value) {
  return NodeFileName("LINKTO.", "LINKTO.BBS", value);
}

Text ShortestDecimal(double value) {
  if (value == 0) return "0";  // also for -0
  const double magnitude = std::fabs(value);
  const bool plain = !std::isfinite(value) || (magnitude >= kPlainAbove && magnitude < kPlainBelow);
  // The fewest digits that read back as the same value, in plain digits or
  // with an exponent: fits easily in 64 bytes below 1e21.
  std::array<char, 64> digits{};
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, format);
  if (error != std::errc()) return "0";
  return Text(digits.data(), end);
}
