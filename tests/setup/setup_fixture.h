// SPDX-License-Identifier: MIT
// A setup utility on the fake host: keys scripted in their DOS forms, files in
// memory, the screen read back cell by cell.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "setup/setup.h"
#include "tests/fakes/fake_host.h"
#include "tests/fixtures/node_files.h"

namespace setuptest {

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kUp = std::string("\0H", 2);
inline const std::string kDown = std::string("\0P", 2);
inline std::string FunctionKey(int n) {
  return std::string(1, '\0') + static_cast<char>(58 + n);
}

// Returned by Run when the operation came back instead of ending the program.
inline constexpr int kReturned = -1;

using fixtures::Lines;

struct SetupFixture {
  fakes::FakeHost fake;
  Setup setup{fake.host};

  SetupFixture() {
    setup.state.MenuIndent = std::string(18, ' ');
    fake.console.StartDisplay();
    // A script that runs out of keys ends as a stop, not as a hang.
    fake.waiter.stopAt = fake.clock.now + 3600;
  }

  void Keys(std::initializer_list<std::string> keys, double after = 0) {
    for (const std::string& key : keys) fake.Key(key, after);
  }
  // Types a line and Enter.
  void Type(const std::string& text, double after = 0) {
    for (char c : text) fake.Key(std::string(1, c), after);
    fake.Key(kEnter, after);
  }

  // Runs a screen; the exit status when it ended the program, else kReturned.
  int Run(const std::function<void(Setup&)>& screen) {
    try {
      screen(setup);
    } catch (const fakes::ProgramEnded& ended) {
      return ended.status;
    }
    return kReturned;
  }

  std::string Row(int row) const { return fake.console.RowText(row); }
  const platform::Cell& At(int row, int column) const {
    return fake.console.View().At(row, column);
  }
  // The text of a row from `column` on, trailing blanks removed.
  std::string From(int row, int column) const {
    std::string text = Row(row).substr(static_cast<std::size_t>(column - 1));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string& File(const std::string& name) { return fake.files.files[name]; }
  bool HasFile(const std::string& name) const { return fake.files.files.count(name) != 0; }
};

using fixtures::Record;

}  // namespace setuptest
