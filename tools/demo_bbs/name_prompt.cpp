// SPDX-License-Identifier: MIT
// The name prompt's line editing.
#include "tools/demo_bbs/name_prompt.h"

#include "common/text.h"

namespace bbs {

namespace {

constexpr std::string_view kPrompt = "Your name: ";

}  // namespace

bool IsCp437Letter(std::uint8_t byte) {
  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü, á í ó ú ñ Ñ, ß.
  return (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || byte == 0xE1;
}

std::string NamePrompt::Greeting(int node, int nodes) {
  return "\r\nNatterboard demo BBS, node " + std::to_string(node) + " of " + std::to_string(nodes) +
         ".\r\n\r\n" + std::string(kPrompt);
}

NamePrompt::Step NamePrompt::Feed(std::string_view keys) {
  Step step;
  while (step.used < keys.size() && !step.name) {
    const char key = keys[step.used++];
    if (!PastEscape(key)) continue;
    if (!utf8_) {
      Take(key, step);
      continue;
    }
    std::string taken;
    decoder_.Feed(static_cast<std::uint8_t>(key), taken);
    for (const char byte : taken) Take(byte, step);
  }
  return step;
}

// ESC [ starts a sequence that ends at its final byte (40h-7Eh); ESC and one
// other key are dropped as a pair.
bool NamePrompt::PastEscape(char key) {
  switch (escape_) {
    case Escape::kNone:
      if (key != '\x1B') return true;
      escape_ = Escape::kStarted;
      return false;
    case Escape::kStarted:
      escape_ = key == '[' ? Escape::kSequence : Escape::kNone;
      return false;
    case Escape::kSequence:
      if (key >= 0x40 && key <= 0x7E) escape_ = Escape::kNone;
      return false;
  }
  return true;
}

void NamePrompt::Take(char key, Step& step) {
  const auto byte = static_cast<std::uint8_t>(key);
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
    if (line_.empty()) return;
    line_.pop_back();
    step.echo += "\b \b";
  } else if (((key >= ' ' && key <= '~') || IsCp437Letter(byte)) && line_.size() < kMaxNameLength) {
    line_ += key;
    step.echo += utf8_ ? Cp437ToCallerUtf8(std::string_view(&key, 1)) : std::string(1, key);
  }
}

}  // namespace bbs
