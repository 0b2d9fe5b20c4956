// SPDX-License-Identifier: MIT
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(Text, TrimsOnlyBlanks) {
  EXPECT_EQ(TrimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(TrimTrailingBlanks("a\t\0 "s), "a\t\0"s);  // tabs and zero bytes stay
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
  EXPECT_EQ(TrimLeadingBlanks("  a, \"b\"  "), "a, \"b\"  ");
  EXPECT_EQ(TrimBlanks("  JOHN DOE  "), "JOHN DOE");
  EXPECT_EQ(TrimBlanks(""), "");
}

TEST(Text, UpperCaseLeavesOtherBytes) {
  EXPECT_EQ(UpperCase("e71 az{`"), "E71 AZ{`");
  EXPECT_EQ(UpperCase("\x84\x94\x81"), "\x84\x94\x81");  // CP437 umlauts are not ASCII letters
}

}  // namespace
