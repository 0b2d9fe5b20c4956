// SPDX-License-Identifier: MIT
// The five drop-file formats a node can be linked to: the setup utility writes
// a node's link file from one, the demo BBS writes its drop file by one.
#pragma once

#include <array>
#include <string_view>

#include "common/text.h"

// One drop-file format: its menu row, the drop file's fixed name, the key by
// which the node editor knows it in a drop-file name, and the five field maps
// that become link-file lines 2 to 6 (name, port, minutes left, graphics,
// speed).
struct DropFileFormat {
  std::string_view label;
  std::string_view menuText;
  std::string_view dropFileName;
  std::string_view nameKey;
  std::array<std::string_view, 5> fieldMaps;
};

inline constexpr std::array<DropFileFormat, 5> kDropFileFormats{{
    {"(A)",
     " Link to WILDCAT door (Callinfo.Bbs)",
     "CALLINFO.BBS",
     "CALLINFO",
     {"01 01 25", "29 04 02", "05 01 06", "06 01 05 COLOR", "31 01 08"}},
    {"(B)",
     " Link to WWIV door (Chain.Txt)",
     "CHAIN.TXT",
     "CHAIN.TXT",
     {"02 01 25", "21 01 2", "00 00 0", "14 01 01 1", "20 01 07"}},
    {"(C)",
     " Link to RBBS door (Dorinfo1.Def)",
     "DORINFO1.DEF",
     "DORINFO",
     {"07 01 25", "04 04 02", "12 01 06", "10 01 01 1", "05 01 07"}},
    {"(D)",
     " Link to Gap door (Door.Sys)",
     "DOOR.SYS",
     "DOOR.SYS",
     {"10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07"}},
    // The alias (line 7) is the name, as the wall is public; the port is the
    // comm type of line 1 (0 local, 1 serial, 2 telnet).
    {"(E)",
     " Link to DOOR32.SYS (32-bit and socket doors)",
     "DOOR32.SYS",
     "DOOR32",
     {"07 01 25", "01 01 01", "09 01 06", "10 01 01 1", "03 01 07"}},
}};

// The format whose name key a drop-file name holds (any letter case), the keys
// tried in the order CALLINFO, CHAIN.TXT, DOOR.SYS, DORINFO, DOOR32, a later
// match winning; null when the name holds none.
inline const DropFileFormat* FormatForDropFileName(std::string_view dropFileName) {
  static constexpr std::array<std::size_t, 5> kKeyOrder{0, 1, 3, 2, 4};
  const Text name = UpperCase(dropFileName);
  const DropFileFormat* found = nullptr;
  for (std::size_t index : kKeyOrder) {
    if (name.find(kDropFileFormats[index].nameKey) != Text::npos) found = &kDropFileFormats[index];
  }
  return found;
}
