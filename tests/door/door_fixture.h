// A node on fake files: a link file for DOOR.SYS, a main configuration file
// naming the current directory, and the drop file of a local caller.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/startup.h"
#include "tests/fakes/fake_host.h"

namespace doortest {

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The twelve lines that format (D) writes, with the given drop-file location
// and FOSSIL flag.
inline std::vector<std::string> DoorSysLink(const std::string& location = "DOOR.SYS",
                                            const std::string& fossil = "0") {
  return {location, "10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07",
          "N81",    "0",        "3",        "1",        "1",              fossil};
}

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

struct DoorFixture {
  fakes::FakeHost fake;
  Door door{fake.host};

  DoorFixture() {
    fake.files.files["LINKTO.BBS"] = Lines(DoorSysLink());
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

// A record of the wall file as written: the text filled to 80 with blanks.
inline std::string Record(const std::string& text) {
  std::string record = text.substr(0, 80);
  record.resize(80, ' ');
  return record;
}

}  // namespace doortest
