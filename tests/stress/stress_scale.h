// SPDX-License-Identifier: MIT
// How hard the stress tests push: a short run by default (CI), the full run
// when NATTER_STRESS=full is set in the tests' environment.
#pragma once

#include <cstdlib>
#include <string_view>

namespace stress {

inline bool FullRun() {
  const char* level = std::getenv("NATTER_STRESS");
  return level != nullptr && std::string_view(level) == "full";
}

// The short number in a normal run, the long one in the full run.
inline int Scaled(int normal, int full) {
  return FullRun() ? full : normal;
}

}  // namespace stress
