// SPDX-License-Identifier: MIT
// Node 0's files for the node editor's tests.
#pragma once

#include <string>
#include <vector>

#include "setup/node_editor.h"
#include "tests/setup/setup_fixture.h"

namespace setuptest {

// Node 0 of format (A); serial settings that differ from one another, so
// that a swap of two shows.
inline const std::vector<std::string> kNodeZeroLink{"C:\\BBS\\CALLINFO.BBS",
                                                    "01 01 25",
                                                    "29 04 02",
                                                    "05 01 06",
                                                    "06 01 05 COLOR",
                                                    "31 01 08",
                                                    "E71",
                                                    "5",
                                                    "2",
                                                    "0",
                                                    "9",
                                                    "1"};

struct EditorFixture : SetupFixture {
  EditorFixture() {
    File("LINKTO.BBS") = Lines(kNodeZeroLink);
    File("SETUP.CFG") = Record("C:\\NATTER\\");
  }
  int Edit() { return Run(EditNodeConfiguration); }
};

inline std::string ZeroRecords(int count) {
  return std::string(80u * static_cast<std::size_t>(count), '\0');
}

}  // namespace setuptest
