// SPDX-License-Identifier: MIT
// The number rule: a text read as a number the way both programs read the
// numbers in their configuration files, their drop files and typed answers.
#include "common/number_rule.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The largest exponent kept while reading; anything beyond is out of every
// range anyway, and the cap keeps the sums below from overflowing.
constexpr long kExponentCap = 99'999;

// Blanks, tabs, CR and LF count nowhere in a number.
bool IsBlank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The characters the rule looks at: blanks dropped wherever they stand, and
// lower-case letters turned to upper case.
std::string Significant(std::string_view text) {
  std::string chars;
  for (char byte : text) {
    if (IsBlank(byte)) continue;
    chars.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte);
  }
  return chars;
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The longest whole number read digit by digit without rounding: every value
// below 10^15 is exact in a double.
constexpr int kExactDigits = 15;

// A whole number of up to 15 digits, an optional sign before them and blanks
// anywhere, the numbers the configuration files hold: its value, the one the
// full reading below gives. Nothing for any other text.
std::optional<double> PlainWholeNumber(std::string_view text) {
  bool negative = false;
  bool sawSign = false;
  int digits = 0;
  double value = 0;
  for (char byte : text) {
    if (IsBlank(byte)) continue;
    if (!sawSign && digits == 0 && (byte == '+' || byte == '-')) {
      negative = byte == '-';
      sawSign = true;
      continue;
    }
    if (!IsDecimalDigit(byte) || ++digits > kExactDigits) return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

// The value of one digit in the given radix, or -1 when it is none.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsDecimalDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// A whole number after &H or &O, read up to the first character that is no
// digit of its radix.
double RadixValue(std::string_view digits, int radix) {
  double value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) break;
    value = value * radix + digit;
  }
  return value;
}

// The pieces of a decimal number, as far as the text forms one.
struct DecimalParts {
  bool negative = false;
  std::string integerDigits;
  std::string fractionDigits;
  long exponent = 0;
};

// Appends the digits from `pos` on to `digits`; gives the position after them.
std::size_t TakeDigits(std::string_view chars, std::size_t pos, std::string& digits) {
  while (pos < chars.size() && IsDecimalDigit(chars[pos])) digits.push_back(chars[pos++]);
  return pos;
}

// Reads "E" or "D", an optional sign and digits; 0 when no digits follow.
long ReadExponent(std::string_view chars, std::size_t pos) {
  if (pos >= chars.size() || (chars[pos] != 'E' && chars[pos] != 'D')) return 0;
  ++pos;
  const bool negative = pos < chars.size() && chars[pos] == '-';
  if (pos < chars.size() && (chars[pos] == '-' || chars[pos] == '+')) ++pos;
  long exponent = 0;
  for (; pos < chars.size() && IsDecimalDigit(chars[pos]); ++pos) {
    exponent = std::min(exponent * 10 + (chars[pos] - '0'), kExponentCap);
  }
  return negative ? -exponent : exponent;
}

// Sign, digits, point and digits, exponent: each read as far as it goes.
DecimalParts ReadDecimal(std::string_view chars) {
  DecimalParts parts;
  std::size_t pos = 0;
  if (pos < chars.size() && (chars[pos] == '+' || chars[pos] == '-')) {
    parts.negative = chars[pos] == '-';
    ++pos;
  }
  pos = TakeDigits(chars, pos, parts.integerDigits);
  if (pos < chars.size() && chars[pos] == '.')
    pos = TakeDigits(chars, pos + 1, parts.fractionDigits);
  if (!parts.integerDigits.empty() || !parts.fractionDigits.empty()) {
    parts.exponent = ReadExponent(chars, pos);
  }
  return parts;
}

// Whether a number too large or too small for a double is too large: its
// first significant digit stands above the units.
bool Overflows(const DecimalParts& parts) {
  const std::size_t integerStart = parts.integerDigits.find_first_not_of('0');
  if (integerStart != std::string::npos) {
    return static_cast<long>(parts.integerDigits.size() - integerStart) + parts.exponent > 0;
  }
  const std::size_t fractionStart = parts.fractionDigits.find_first_not_of('0');
  if (fractionStart == std::string::npos) return false;
  return parts.exponent - static_cast<long>(fractionStart) > 0;
}

double DecimalValue(const DecimalParts& parts) {
  if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return 0;
  const std::string number = (parts.negative ? "-0" : "0") + parts.integerDigits + "." +
                             parts.fractionDigits + "e" + std::to_string(parts.exponent);
  // The C library's reading, correctly rounded, in the C locale that the
  // programs never leave (std::from_chars would bring the maths library into
  // the door for its rounding modes). Out of range is a result of zero or
  // infinity; a value below the normal range that still has digits stands.
  errno = 0;
  double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE && (value == 0 || std::isinf(value))) {
    value = Overflows(parts) ? std::numeric_limits<double>::infinity() : 0.0;
    if (parts.negative) value = -value;
  }
  return value;
}

// Rounds and gives the result when it lies within the integer type's range.
template <typename Integer>
std::optional<Integer> ToInteger(std::string_view text) {
  const double rounded = RoundHalfEven(NumberValue(text));
  if (!(rounded >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Integer>::max()))) {
    return std::nullopt;
  }
  return static_cast<Integer>(rounded);
}

}  // namespace

double NumberValue(std::string_view text) {
  if (const std::optional<double> whole = PlainWholeNumber(text)) return *whole;
  const std::string chars = Significant(text);
  if (chars.starts_with("&H")) return RadixValue(std::string_view(chars).substr(2), 16);
  if (chars.starts_with("&O")) return RadixValue(std::string_view(chars).substr(2), 8);
  return DecimalValue(ReadDecimal(chars));
}

double RoundHalfEven(double value) {
  // From 2^52 on every double is a whole number, as the infinities are; NaN
  // stays as it is. Below, the whole part is exact as a 64-bit integer, so
  // the rounding needs nothing of the maths library (which the door then
  // need not load).
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  if (!(std::fabs(value) < kAllWhole)) return value;
  auto whole = static_cast<std::int64_t>(value);  // towards zero
  if (static_cast<double>(whole) > value) --whole;  // down, below zero too
  const double fraction = value - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return static_cast<double>(whole);
}

std::optional<std::int16_t> ToInteger16(std::string_view text) {
  return ToInteger<std::int16_t>(text);
}

std::optional<std::int32_t> ToInteger32(std::string_view text) {
  return ToInteger<std::int32_t>(text);
}
