// SPDX-License-Identifier: MIT
// The name prompt's line editing.
#include "tools/demo_bbs/name_prompt.h"

#include "common/text.h"

namespace bbs {

namespace {

constexpr std::string_view kPrompt = "Your name: ";

}  // namespace

std::string NamePrompt::Greeting(int node, int nodes) {
  return "\r\nNatterboard demo BBS, node " + std::to_string(node) + " of " + std::to_string(nodes) +
         ".\r\n\r\n" + std::string(kPrompt);
}

NamePrompt::Step NamePrompt::Feed(std::string_view keys) {
  Step step;
  while (step.used < keys.size() && !step.name) {
    const char key = keys[step.used++];
    if (key == '\r' || key == '\n') {
      const Text name = TrimBlanks(line_);
      line_.clear();
      step.echo += "\r\n";
      if (name.empty()) {
        step.echo += kPrompt;
      } else {
        step.name = name;
      }
    } else if (key == '\b' || key == 0x7F) {
      if (line_.empty()) continue;
      line_.pop_back();
      step.echo += "\b \b";
    } else if (key >= ' ' && key <= '~' && line_.size() < kMaxNameLength) {
      line_ += key;
      step.echo += key;
    }
  }
  return step;
}

}  // namespace bbs
