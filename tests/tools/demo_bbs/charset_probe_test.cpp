// SPDX-License-Identifier: MIT
#include "tools/demo_bbs/charset_probe.h"

#include <gtest/gtest.h>

namespace {

// Feeds each key string to a fresh reader in two pieces, cut at every position from before the
// first byte to after the last, so a report broken between two reads must give the same answer as
// a whole one.
TEST(CharsetProbeReader, FindsTheCursorReportAmongOtherKeysAtEverySplit) {
  const struct {
    const char* what;
    std::string keys;
    std::optional<bool> utf8;
  } cases[] = {
      {"column 2 is UTF-8", "\x1B[1;2R", true},
      {"column 3 is CP437", "\x1B[24;3R", false},
      {"column 1, nothing drawn, is CP437", "\x1B[1;1R", false},
      {"keys and an arrow key before it", "ab\x1B[A\x1B\x1B[5;2R", true},
      {"a broken report, then a whole one", "\x1B[5;R\x1B[5x2R\x1B[5;3R", false},
      {"no report", "\x1B[2;2", std::nullopt},
      {"a column past any screen", "\x1B[1;123456R", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t split = 0; split <= c.keys.size(); ++split) {
      bbs::CharsetProbeReader reader;
      std::optional<bool> utf8 = reader.Feed(c.keys.substr(0, split));
      // Fed only while there is no answer yet: a report complete in the first piece has already
      // decided.
      if (!utf8) utf8 = reader.Feed(c.keys.substr(split));
      EXPECT_EQ(utf8, c.utf8) << "split at " << split;
    }
  }
}

}  // namespace
