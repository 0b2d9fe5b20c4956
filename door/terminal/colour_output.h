// SPDX-License-Identifier: MIT
// Colour-code output: every text for the caller goes through SendText.
#pragma once

#include <string_view>

#include "common/text.h"
#include "door/door.h"

// The colour number a colour-code character names (1 to 9 themselves, 0 is
// 10, ! 11, @ 12, # 13, $ 14, % 15, anything else 7).
int ColourOfCode(unsigned char code);

// The text with each colour code (a back-quote and the byte after it)
// replaced by `sequenceOf(colour number)`, from left to right while a
// back-quote has a byte after it, and a dangling final back-quote dropped.
// The bytes between codes are copied once, in order.
template <typename SequenceOf>
Text ReplaceColourCodes(std::string_view text, SequenceOf&& sequenceOf) {
  Text replaced;
  replaced.reserve(text.size() + 16);
  std::size_t from = 0;
  for (std::size_t at = text.find('`'); at != Text::npos && at + 1 < text.size();
       at = text.find('`', from)) {
    replaced.append(text.substr(from, at - from));
    replaced += sequenceOf(ColourOfCode(static_cast<unsigned char>(text[at + 1])));
    from = at + 2;
  }
  // What follows the last code holds a back-quote only as its last byte.
  std::string_view rest = text.substr(from);
  if (!rest.empty() && rest.back() == '`') rest.remove_suffix(1);
  replaced.append(rest);
  return replaced;
}

// Replaces each colour code (back-quote and one byte) by its colour sequence,
// drops a dangling final back-quote, sends the result to the caller and shows
// it on the local screen. `text` holds exactly the bytes sent afterwards. May
// end the run through EndRun on carrier loss.
void SendText(Door& door, Text& text);
// SendText of a copy, for constant texts.
void Send(Door& door, std::string_view text);
