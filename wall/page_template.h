// SPDX-License-Identifier: MIT
// The default page template, docs/natterwall-page.html, built into the
// program (the build generates its definition from that file).
#pragma once

#include <string_view>

extern const std::string_view kDefaultPageTemplate;
