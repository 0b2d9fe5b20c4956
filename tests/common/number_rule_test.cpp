// SPDX-License-Identifier: MIT
#include "common/number_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks how text becomes a number and how that number is rounded and fitted to an integer.
// NumberValue reads as far as the text makes sense and gives 0 when nothing does, so bad text is
// not an error at that stage. RoundHalfEven is tested by itself on doubles, and ToInteger16 and
// ToInteger32 are tested from text to result, where an empty optional means out of range.
struct ValueCase {
  std::string text;
  double value;
};

TEST(NumberRule, ReadsAsFarAsTheNumberGoes) {
  // Blanks, tabs and line ends are skipped even between digits, so "1200 8" is 12008. D serves as
  // an exponent letter like E, and an exponent without digits is dropped: "1E-" is 1. A radix
  // prefix needs H or O after the & and no sign before it, so "&17" and "-&H10" are 0.
  const std::vector<ValueCase> cases = {
      {"12AB", 12},
      {"1 2", 12},
      {"", 0},
      {"abc", 0},
      {"  42", 42},
      {"42  ", 42},
      {"\t1\r\n2", 12},
      {"1200 8", 12008},
      {"9600 baud", 9600},
      {"1:", 1},
      {"-17", -17},
      {"+5", 5},
      {"- 3", -3},
      {"--1", 0},
      {"+", 0},
      {".", 0},
      {"2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {"1.2.3", 1.2},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"2.5d-1", 0.25},
      {"1E+2", 100},
      {"1E", 1},
      {"1E-", 1},
      {"1EX5", 1},
      {"&HFF", 255},
      {"&hff", 255},
      {" & H 1 0", 16},
      {"&O17", 15},
      {"&o8", 0},
      {"&H", 0},
      {"&", 0},
      {"&17", 0},
      {"-&H10", 0},
      {"&HFFFFFFFF", 4294967295.0},
      {"0.1", 0.1},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(NumberValue(c.text), c.value);
  }
}

// Whole numbers, which the configuration files hold, are read the short way:
// each must read as the same number written with a fraction of zero, which
// goes the full way. 1 to 20 digits, so both sides of the short way's limit.
TEST(NumberRule, WholeNumbersReadAsWithAFractionOfZero) {
  // The seed is fixed and the generator's sequence is set by the standard, so a failing text comes
  // up again on the next run.
  std::mt19937 random(20250103);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    if (random() % 3 == 0) text += "+- "[random() % 3];
    const std::size_t digits = 1 + random() % 20;
    for (std::size_t i = 0; i < digits; ++i) {
      // About one digit in five gets a blank or tab before it, which both ways of reading must
      // skip.
      if (random() % 5 == 0) text += " \t"[random() % 2];
      text += static_cast<char>('0' + random() % 10);
    }
    SCOPED_TRACE("text: \"" + text + "\"");
    const double value = NumberValue(text);
    const double full = NumberValue(text + ".0");
    EXPECT_EQ(value, full);
    // Zero and negative zero compare equal, so a lost sign in a text such as "-0" shows only here.
    EXPECT_EQ(std::signbit(value), std::signbit(full));
  }
}

TEST(NumberRule, HugeAndTinyNumbersSaturate) {
  EXPECT_EQ(NumberValue("1E400"), std::numeric_limits<double>::infinity());
  // This exponent does not fit in 32 bits, so it must saturate without wrapping to a small or
  // negative one.
  EXPECT_EQ(NumberValue("-9D99999999999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(NumberValue("0.0001E-400"), 0);
  EXPECT_EQ(NumberValue("1" + std::string(400, '0')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(NumberValue("0." + std::string(400, '0') + "1"), 0);
  // A zero stays zero however large its exponent is.
  EXPECT_EQ(NumberValue("0E99999"), 0);
}

TEST(NumberRule, RoundsHalvesToEven) {
  // A half goes to the even neighbour: 2.5 to 2, 3.5 to 4. 0.49999999999999994 is the largest
  // double below one half; adding 0.5 to it gives exactly 1, so rounding by add and floor would
  // fail here.
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
      {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7},    {1e300, 1e300},
      {-7, -7},   {0.49999999999999994, 0},  {-0.49999999999999994, 0},
      // Around 2^52, where the halves end and every double is whole.
      {4503599627370495.5, 4503599627370496}, {-4503599627370494.5, -4503599627370494},
      {4503599627370497.0, 4503599627370497}, {-9007199254740993.0, -9007199254740993.0},
  };
  for (const auto& [value, rounded] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RoundHalfEven(value), rounded);
  }
  EXPECT_TRUE(std::isinf(RoundHalfEven(std::numeric_limits<double>::infinity())));
}

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> value;
};

TEST(NumberRule, FitsSixteenBitIntegers) {
  // Rounding comes before the range check. 32767.5 rounds to 32768 and does not fit, while
  // -32768.5 rounds to the even -32768 and does. &H8000 counts as 32768 and is not wrapped to a
  // negative number.
  const std::vector<IntegerCase> cases = {
      {"32767", 32767},
      {"32767.4", 32767},
      {"32767.5", std::nullopt},
      {"32768", std::nullopt},
      {"-32768", -32768},
      {"-32768.5", -32768},
      {"-32768.6", std::nullopt},
      {"-32769", std::nullopt},
      {"2.5", 2},
      {"3.5", 4},
      {"1E5", std::nullopt},
      {"&H7FFF", 32767},
      {"&H8000", std::nullopt},
      {"yes", 0},
      {" 1", 1},
      {"1E400", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const std::optional<std::int16_t> value = ToInteger16(c.text);
    // Widened to 32 bits so that both integer tests can share IntegerCase.
    EXPECT_EQ(value ? std::optional<std::int32_t>(*value) : std::nullopt, c.value);
  }
}

TEST(NumberRule, FitsThirtyTwoBitIntegers) {
  // 2147483647.5 lies halfway and goes to the even 2147483648, one above the largest value.
  const std::vector<IntegerCase> cases = {
      {"2147483647", 2147483647},
      {"2147483647.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", std::nullopt},
      {"57600", 57600},
      {"12.5", 12},
      {"-0.4", 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(ToInteger32(c.text), c.value);
  }
}

}  // namespace
