// SPDX-License-Identifier: MIT
#include "common/node_files.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the file names made from a node number, given either as an int or as a double, and the
// number text behind them. Zero selects the fixed names SETUP.CFG and LINKTO.BBS; the other values
// tested become the extension, sign and fraction included. ShortestDecimal is then checked alone
// with values too large, small or long for a usual node.
struct NameCase {
  int node;
  std::string mainConfig;
  std::string link;
};

TEST(NodeFiles, NamesByNodeNumber) {
  const std::vector<NameCase> cases = {
      {0, "SETUP.CFG", "LINKTO.BBS"}, {4, "SETUP.4", "LINKTO.4"},    {18, "SETUP.18", "LINKTO.18"},
      {99, "SETUP.99", "LINKTO.99"},  {-3, "SETUP.-3", "LINKTO.-3"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(MainConfigFileName(c.node), c.mainConfig);
    EXPECT_EQ(LinkFileName(c.node), c.link);
  }
}

struct TypedCase {
  double value;
  std::string mainConfig;
  std::string link;
};

TEST(NodeFiles, NamesByTypedValue) {
  // Negative zero compares equal to zero and must get the fixed names too, not an extension of
  // "-0".
  const std::vector<TypedCase> cases = {
      {0.0, "SETUP.CFG", "LINKTO.BBS"},    {-0.0, "SETUP.CFG", "LINKTO.BBS"},
      {5.0, "SETUP.5", "LINKTO.5"},        {2.5, "SETUP.2.5", "LINKTO.2.5"},
      {0.25, "SETUP.0.25", "LINKTO.0.25"}, {18.0, "SETUP.18", "LINKTO.18"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MainConfigFileName(c.value), c.mainConfig);
    EXPECT_EQ(LinkFileName(c.value), c.link);
  }
}

TEST(NodeFiles, ShortestDecimalForm) {
  // The form changes at the ends: 1e20 and 0.000001 are written out in full, 1e21 and 1e-7 with an
  // exponent.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},
      {5, "5"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {99.99, "99.99"},
      {1000000, "1000000"},
      {1e20, "100000000000000000000"},
      {1.0 / 3, "0.3333333333333333"},
      {0.000001, "0.000001"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ShortestDecimal(value), text);
  }
}

}  // namespace
