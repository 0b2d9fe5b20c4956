// SPDX-License-Identifier: MIT
// The BBS's own line prompt for the caller's name, with telnet-style line
// editing: the BBS echoes, Backspace rubs out, Enter ends the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// The name map's width: a longer name would be cut when the door reads it.
inline constexpr std::size_t kMaxNameLength = 25;

class NamePrompt {
 public:
  // What the caller sees first: a greeting naming the node, then the prompt.
  static std::string Greeting(int node, int nodes);

  struct Step {
    std::string echo;                 // bytes to send back to the caller
    std::optional<std::string> name;  // the name, once Enter ended a line holding one
    std::size_t used = 0;             // keys taken; the rest belong to the door
  };

  // Takes keys until a name is complete. Printable ASCII is echoed and kept
  // (up to kMaxNameLength); Backspace or DEL removes the last one; CR or LF
  // ends the line, and a line of blanks asks again. Other keys are ignored,
  // so no control byte reaches the drop file.
  Step Feed(std::string_view keys);

 private:
  std::string line_;
};

}  // namespace bbs
