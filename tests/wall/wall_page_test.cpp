// SPDX-License-Identifier: MIT
#include "wall/wall_page.h"

#include <gtest/gtest.h>

#include "tests/wall/wall_fixture.h"

namespace {

using walltest::Entry;
using walltest::Wall;

TEST(WallHtml, EveryByteOfAnEntryIsTextNeverMarkup) {
  std::string all;
  for (int b = 0x20; b < 0x100; ++b) {
    // The backtick is left out because it starts a colour code and would swallow the character
    // after it. That leaves 223 characters.
    if (b != '`') all += static_cast<char>(b);
  }
  const std::string html = WallHtml(DrawWall(
      Wall({Entry("<script>", '1', "</pre><b>&amp;\"'"), Entry("x", '1', all.substr(0, 70)),
            Entry("y", '2', all.substr(70, 70)), Entry("z", '3', all.substr(140))})));
  // Only our own tags: pre and span.
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    // Seven characters are enough to tell the four tags apart, and substr simply gives fewer near
    // the end.
    const std::string_view tag = std::string_view(html).substr(at, 7);
    EXPECT_TRUE(tag.starts_with("<span c") || tag.starts_with("</span>") ||
                tag.starts_with("<pre cl") || tag.starts_with("</pre>"))
        << tag;
  }
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // The entry's own "&amp;" becomes "&amp;amp;", so the page shows the five characters that were
  // typed.
  EXPECT_NE(html.find("&lt;/pre&gt;&lt;b&gt;&amp;amp;&quot;&#39;"), std::string::npos);
  // 18 rows of 80 cells.
  std::size_t rows = 0;
  for (std::size_t at = html.find("<span class=\"r\">"); at != std::string::npos;
       at = html.find("<span class=\"r\">", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 18u);
}

TEST(WallHtml, RunsOfOneColourAndBlanksInTheRunTheyStandIn) {
  const std::string html = WallHtml(DrawWall(Wall({Entry("A", '9', "x y")})));
  // The space after "A" comes before the verb's colour code, so it belongs to the name's run and
  // not to a run of its own.
  EXPECT_NE(html.find("<span class=\"r\"><span class=\"f15 b0\">A </span><span class=\"f4 b0\">"
                      "screams"),
            std::string::npos);
  // The blanks that fill the row stay in the text's run instead of starting another.
  EXPECT_NE(html.find("<span class=\"f10 b0\">x y      "), std::string::npos);
}

TEST(FillTemplate, PlaceholdersFilledOnceAndTheTitleEscaped) {
  // Values put in are not searched again: the "{{title}}" inside the wall and the "{{wall}}"
  // inside the title stay as text. The title is escaped, the wall goes in as the HTML it is, and
  // an unknown placeholder is left alone.
  EXPECT_EQ(FillTemplate("<t>{{title}}</t>{{wall}}{{updated}}{{other}}{{title}}", "W{{title}}",
                         "A&B <{{wall}}>", "2026-01-01T00:00:00Z"),
            "<t>A&amp;B &lt;{{wall}}&gt;</t>W{{title}}2026-01-01T00:00:00Z{{other}}"
            "A&amp;B &lt;{{wall}}&gt;");
  // A template without {{wall}} is refused, as the page would have nothing to show.
  EXPECT_FALSE(FillTemplate("<html>no wall</html>", "W", "t", "u"));
}

TEST(DefaultPageTemplate, SelfContainedAndEndsWithHtml) {
  const std::string_view page = DefaultPageTemplate();
  EXPECT_TRUE(page.ends_with("</html>\n"));
  // FillTemplate would refuse the built-in page without this placeholder.
  EXPECT_NE(page.find("{{wall}}"), std::string_view::npos);
  EXPECT_EQ(page.find("<script"), std::string_view::npos);
  EXPECT_EQ(page.find("http://"), std::string_view::npos);
  EXPECT_EQ(page.find("https://"), std::string_view::npos);
  EXPECT_EQ(page.find("<link"), std::string_view::npos);
  EXPECT_EQ(page.find("@import"), std::string_view::npos);
  for (int colour = 0; colour < 16; ++colour) {
    // WallHtml names its foreground classes f0 to f15, and each needs a rule here. The " {" keeps
    // ".f1" from being found in ".f10".
    EXPECT_NE(page.find(".f" + std::to_string(colour) + " {"), std::string_view::npos) << colour;
  }
}

}  // namespace
