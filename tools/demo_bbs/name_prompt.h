// SPDX-License-Identifier: MIT
// The BBS's own line prompt for the caller's name, with telnet-style line
// editing: the BBS echoes, Backspace rubs out, Enter ends the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace bbs {

// The name map's width: a longer name would be cut when the door reads it.
inline constexpr std::size_t kMaxNameLength = 25;

// True for the CP437 bytes that are letters with accents (and ß), which a
// name may hold beside printable ASCII.
bool IsCp437Letter(std::uint8_t byte);

class NamePrompt {
 public:
  // A prompt for a caller whose terminal speaks UTF-8 (`utf8`) or CP437.
  explicit NamePrompt(bool utf8 = false) : utf8_(utf8) {}

  // What the caller sees first: a greeting naming the node, then the prompt.
  static std::string Greeting(int node, int nodes);

  struct Step {
    std::string echo;                 // bytes to send back to the caller
    std::optional<std::string> name;  // the name in CP437, once Enter ended a line holding one
    std::size_t used = 0;             // keys taken; the rest belong to the door
  };

  // Takes keys until a name is complete. Printable ASCII and accented letters
  // (a UTF-8 caller's as their CP437 bytes) are echoed and kept, up to
  // kMaxNameLength; Backspace or DEL removes the last one; CR or LF ends the
  // line, and a line of blanks asks again. An escape sequence (an arrow key,
  // a terminal's late answer) is dropped whole, and other keys are ignored,
  // so no control byte reaches the drop file.
  Step Feed(std::string_view keys);

 private:
  // Takes one key, in CP437.
  void Take(char key, Step& step);
  // False while the key belongs to an escape sequence.
  bool PastEscape(char key);

  bool utf8_;
  Utf8ToCp437 decoder_;
  enum class Escape { kNone, kStarted, kSequence };
  Escape escape_ = Escape::kNone;
  std::string line_;
};

}  // namespace bbs
