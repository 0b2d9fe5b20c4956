// SPDX-License-Identifier: MIT
// A node on fake files: a link file for DOOR.SYS, a main configuration file
// naming the current directory, and the drop file of a local caller.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/drop_file.h"
#include "door/startup.h"
#include "tests/fakes/fake_host.h"
#include "tests/fixtures/node_files.h"

namespace doortest {

using fixtures::DoorSysLinkLines;
using fixtures::Lines;
using fixtures::Record;

// A DOOR.SYS of 20 lines: port on line 1, speed on 2, name on 10, minutes on 19.
inline std::vector<std::string> DoorSys(const std::string& port = "COM0:",
                                        const std::string& name = "John Doe",
                                        const std::string& minutes = "45",
                                        const std::string& speed = "38400") {
  std::vector<std::string> lines(20, "");
  lines[0] = port;
  lines[1] = speed;
  lines[9] = name;
  lines[18] = minutes;
  lines[19] = "GR";
  return lines;
}

// What a caller is sent before the wall file is first opened: the frame
// (light grey, both screens cleared, cursor home) and the banner.
inline const std::string kFrameAndBanner =
    "\x1b[0;37;40m\x1b[2J\x1b[1;1H                      \x1b[0;34;40m\xB0\xB1\xB2\xDB "
    "\x1b[1;37;40mNatterboard \x1b[0;34;40m\xDB\xB2\xB1\xB0\r\n\r\n";

struct DoorFixture {
  fakes::FakeHost fake;
  Door door{fake.host};

  DoorFixture() {
    fake.files.files["LINKTO.BBS"] = Lines(DoorSysLinkLines());
    fake.files.files["SETUP.CFG"] = std::string(80, ' ');
    fake.files.files["DOOR.SYS"] = Lines(DoorSys());
  }

  // Runs a whole visit; returns the exit status.
  int Visit(const std::string& commandLine = "N0") {
    try {
      RunDoor(door, commandLine);
    } catch (const fakes::ProgramEnded& ended) {
      return ended.status;
    }
    return -1;
  }

  // Runs ReadCallerInfo alone; returns the exit status, or -1 when it returned.
  int ReadCallerInfoAlone() {
    try {
      ReadCallerInfo(door);
    } catch (const fakes::ProgramEnded& ended) {
      return ended.status;
    }
    return -1;
  }

  std::string& Wall() { return fake.files.files["CONVERS.TXT"]; }
  std::string Row(int row) const { return fake.console.RowText(row); }
  // True when a row of the text area shows `text` from its column 1.
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 24; ++row) {
      if (Row(row).starts_with(text)) return true;
    }
    return false;
  }
};

}  // namespace doortest
