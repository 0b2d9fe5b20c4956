// SPDX-License-Identifier: MIT
// The wall as a web page: the drawn rows as HTML (the 16 PC colours on black,
// every glyph escaped), put into the default template or the sysop's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wall/wall_screen.h"

// The template natterwall uses without --template (docs/natterwall-page.html).
std::string_view DefaultPageTemplate();

// The rows 1 to lastRow of the drawn wall as a <pre> block: one <span
// class="r"> per row of 80 cells, each run of one colour a <span> of its
// own. What a cell holds is text, never markup.
std::string WallHtml(const WallScreen& drawn);

// `text` with &, <, >, " and ' written as character references.
std::string EscapeHtml(std::string_view text);

// The template with {{wall}}, {{title}} and {{updated}} filled in (the title
// escaped); nothing when the template has no {{wall}}.
std::optional<std::string> FillTemplate(std::string_view pageTemplate, std::string_view wallHtml,
                                        std::string_view title, std::string_view updated);
