// SPDX-License-Identifier: MIT
// The number rule: how a text becomes a number in both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Blanks, tabs, CR and LF are skipped wherever they stand and lower case counts
// as upper case; then an optional sign, digits, an optional point with digits
// and an optional exponent (E or D) are read as far as they go; &H and &O start
// hexadecimal and octal whole numbers. A text without digits gives 0.
double NumberValue(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);

// NumberValue rounded and fitted to a 16-bit or a 32-bit integer; nothing when
// the rounded value lies outside that integer's range.
std::optional<std::int16_t> ToInteger16(std::string_view text);
std::optional<std::int32_t> ToInteger32(std::string_view text);
