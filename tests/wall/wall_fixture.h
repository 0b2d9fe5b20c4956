// SPDX-License-Identifier: MIT
// Walls for natterwall's tests: records built as the door writes them, and
// hostile ones.
#pragma once

#include <string>
#include <vector>

#include "common/main_config.h"
#include "common/wall_file.h"

namespace walltest {

// An entry's two records as the door writes them.
inline std::string Entry(const std::string& name, char action, const std::string& text) {
  return AsRecord("`%" + name + " " + std::string(VerbOfAction(std::string(1, action)))) +
         AsRecord("`0" + text);
}

// Sixteen records ending with up to eight entries, oldest first, as the door
// leaves them: the records above them never written.
inline std::string Wall(const std::vector<std::string>& entries) {
  std::string wall;
  for (const std::string& entry : entries) wall += entry;
  return std::string(16 * kRecordSize - wall.size(), '\0') + wall;
}

// Eight entries "N<i> says t<i>", i = 1 to 8 oldest first.
inline std::string FullWall() {
  std::vector<std::string> entries;
  for (int i = 1; i <= 8; ++i)
    entries.push_back(Entry("N" + std::to_string(i), '1', "t" + std::to_string(i)));
  return Wall(entries);
}

}  // namespace walltest
