// SPDX-License-Identifier: MIT
// The number rule on any bytes: never a crash, a value that is a number, and
// integer conversions that agree with the value and with each other.
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/number_rule.h"
#include "common/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

template <typename Integer>
bool Fits(double value) {
  return value >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
         value <= static_cast<double>(std::numeric_limits<Integer>::max());
}

// The same text with a blank between every two bytes.
Text Spread(std::string_view text) {
  Text spread;
  for (char c : text) {
    spread.push_back(c);
    spread.push_back(' ');
  }
  return spread;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Bytes(data, size);
  const double value = NumberValue(text);
  FUZZ_CHECK(!std::isnan(value));

  const double rounded = RoundHalfEven(value);
  FUZZ_CHECK(!std::isfinite(value) || std::fabs(rounded - value) <= 0.5);
  FUZZ_CHECK(rounded == std::floor(rounded) || !std::isfinite(rounded));

  const auto small = ToInteger16(text);
  const auto large = ToInteger32(text);
  FUZZ_CHECK(small.has_value() == Fits<std::int16_t>(rounded));
  FUZZ_CHECK(large.has_value() == Fits<std::int32_t>(rounded));
  if (small) FUZZ_CHECK(large && *large == *small && *small == rounded);

  // Blanks count nowhere and lower case reads as upper case.
  FUZZ_CHECK(NumberValue(Spread(text)) == value);
  FUZZ_CHECK(NumberValue(UpperCase(text)) == value);
  return 0;
}
