// SPDX-License-Identifier: MIT
#include "wall/wall_page.h"

#include "platform/cp437.h"
#include "wall/page_template.h"

namespace {

// Builds the web page in two steps: WallHtml turns the drawn screen into nested spans, and
// FillTemplate puts that block, the title and the time into a template. Text from cells and from
// strings goes through the same escaping, one glyph at a time. FillTemplate escapes the title and
// the time itself but inserts the wall's HTML as it stands, so it must be given finished markup
// there and plain text for the others.
void AppendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'"':
      out += "&quot;";
      break;
    case U'\'':
      out += "&#39;";
      break;
    default:
      AppendUtf8(out, glyph);
  }
}

void OpenRun(std::string& out, const platform::Cell& cell) {
  out += "<span class=\"f" + std::to_string(cell.foreground) + " b" +
         std::to_string(cell.background) + "\">";
}

// Row `row`'s 80 cells. A blank takes the run it stands in whatever its
// foreground, as its colour does not show.
void AppendRow(std::string& out, const platform::Screen& screen, int row) {
  out += "<span class=\"r\">";
  const platform::Cell* run = nullptr;
  for (int column = 1; column <= platform::Screen::kColumns; ++column) {
    const platform::Cell& cell = screen.At(row, column);
    const char32_t glyph = Cp437Glyph(cell.character);
    // The comparison is with the cell that opened the run, not the one before: a 7 on 0, a blank
    // of 12 on 0 and another 7 on 0 share one span.
    const bool sameRun = run != nullptr && cell.background == run->background &&
                         (cell.foreground == run->foreground || glyph == U' ');
    if (!sameRun) {
      if (run != nullptr) out += "</span>";
      run = &cell;
      OpenRun(out, cell);
    }
    AppendEscaped(out, glyph);
  }
  // The first cell always opens a run, so there is one to close here besides the row's own span.
  out += "</span></span>\n";
}

}  // namespace

std::string_view DefaultPageTemplate() {
  return kDefaultPageTemplate;
}

std::string WallHtml(const WallScreen& drawn) {
  std::string html = "<pre class=\"wall\">";
  for (int row = 1; row <= drawn.lastRow; ++row) AppendRow(html, drawn.screen, row);
  return html + "</pre>";
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const char32_t glyph = static_cast<unsigned char>(c);
    if (glyph < 0x80) {
      AppendEscaped(out, glyph);
    } else {
      out += c;  // UTF-8 passes as it is
    }
  }
  return out;
}

std::optional<std::string> FillTemplate(std::string_view pageTemplate, std::string_view wallHtml,
                                        std::string_view title, std::string_view updated) {
  if (pageTemplate.find("{{wall}}") == std::string_view::npos) return std::nullopt;
  // These two are named because the table below holds only views, which need the strings alive
  // until the page is built.
  const std::string escapedTitle = EscapeHtml(title);
  const std::string escapedUpdated = EscapeHtml(updated);
  const struct {
    std::string_view placeholder;
    std::string_view value;
  } values[] = {
      {"{{wall}}", wallHtml}, {"{{title}}", escapedTitle}, {"{{updated}}", escapedUpdated}};
  // One pass over the template, so that no value is read as a placeholder.
  std::string page;
  // `from` marks the start of the template text not yet copied, while `at` searches ahead of it.
  std::size_t from = 0;
  for (std::size_t at = pageTemplate.find("{{"); at != std::string_view::npos;
       at = pageTemplate.find("{{", at)) {
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      if (pageTemplate.substr(at, placeholder.size()) == placeholder) {
        page.append(pageTemplate.substr(from, at - from));
        page.append(value);
        at += placeholder.size();
        from = at;
        replaced = true;
        break;
      }
    }
    // `from` stays where it is, so braces that match no placeholder are copied as plain text with
    // the next piece.
    if (!replaced) at += 2;
  }
  page.append(pageTemplate.substr(from));
  return page;
}
